#include "net/services/dns.h"

#include "net/base/console.h"
#include "net/base/strings.h"
#include "net/base/wire.h"
#include "net/config/settings.h"
#include "net/poll.h"
#include "net/transport/socket_io.h"
#include "net/transport/udp.h"

namespace tarnel {
namespace {

constexpr uint16_t resolver_port = 997;
constexpr uint16_t server_port = 53;
constexpr int try_seconds[] = {2, 4, 8, 16};
constexpr int delays_per_lookup = 4;
constexpr size_t longest_question = 511;

constexpr int cache_size = 8;
constexpr size_t longest_cached_name = 31;
constexpr int cache_life_seconds = 293;

struct cache_entry {
    char name[longest_cached_name + 1];
    ip_addr address;
    deadline expiry; // 0 in an empty entry
};

cache_entry dns_cache[cache_size];
native_int dns_cache_next;

struct lookup {
    uint16_t type;
    dns_taker take;
    void* out;
    deadline limit; // 0 when only the tries bound the lookup
    bool silent[max_servers];
    dns_message query;
    dns_message answer;
    udp_socket socket;
};

const cache_entry* find_cached(const char* name) {
    for (cache_entry& entry : dns_cache) {
        if (armed_and_passed(entry.expiry)) entry.expiry = 0;
        if (entry.expiry != 0 && stricmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

void remember(const char* name, ip_addr address) {
    if (strlen(name) > longest_cached_name) return;
    cache_entry& entry = dns_cache[dns_cache_next];
    entry = {{}, address, deadline_seconds(cache_life_seconds)};
    copy_text(entry.name, name, longest_cached_name);
    dns_cache_next = (dns_cache_next + 1) % cache_size;
}

bool prepare_query(lookup& job, const char* name, const char* suffix) {
    while (*name && static_cast<signed char>(*name) <= ' ') ++name;
    size_t length = strlen(name);
    if (length == 0) return false;
    if (!suffix) return dns_build_query(job.query, name, nullptr, job.type);

    // A final dot says that the name is complete, unless it is the only dot.
    const bool complete = name[length - 1] == '.';
    char text[longest_question + 1];
    if (complete) {
        length = snprintf(text, sizeof text, "%.*s", static_cast<int>(length - 1), name);
    } else {
        length = snprintf(text, sizeof text, "%s.%s", name, suffix);
    }
    return length <= longest_question && dns_build_query(job.query, text, suffix, job.type);
}

bool try_server(lookup& job, ip_addr server, int seconds) {
    udp_socket& s = job.socket;
    if (udp_open_socket(s, resolver_port, server, server_port, nullptr)) {
        sock_write_all(s, job.query.bytes, job.query.size);
    }
    sock_set_deadline(s, seconds);
    for (;;) {
        stack_wait_pass(s);
        if (sock_deadline_passed(s) || armed_and_passed(job.limit)) return false;
        if (!sock_dataready(s)) continue;
        job.answer.size = sock_read_datagram(s, job.answer.bytes, sizeof job.answer.bytes);
        // Port and identification never change, so this may be a late answer to another question.
        if (dns_is_answer_to(job.answer, job.query)) return true;
    }
}

bool get_answer(lookup& job, ip_addr server) {
    bool answered = false;
    for (const int seconds : try_seconds) {
        answered = try_server(job, server, seconds);
        if (answered) break;
    }
    sock_close_socket(job.socket);
    return answered;
}

bool sweep_servers(lookup& job, const char* name, const char* suffix) {
    const bool askable = prepare_query(job, name, suffix);
    for (int i = 0; i < nameserver_count; ++i) {
        if (job.silent[i]) continue;
        if (nameservers[i] == 0) {
            con_outs("No nameserver defined!\n");
            job.silent[i] = true;
        } else if (askable) {
            job.silent[i] = !get_answer(job, nameservers[i]);
            const int record = job.silent[i] ? 0 : dns_find_record(job.answer, job.type);
            if (record && job.take(job.out, record, job.answer)) return true;
        }
    }
    return false;
}

} // namespace

bool dns_query_server(char* name, uint16_t type, dns_taker take, void* out) {
    if (!name) return false;
    strip_crlf(name);
    if (domain_timeout == 0) domain_timeout = delays_per_lookup * sock_delay;

    lookup job{};
    job.type = type;
    job.take = take;
    job.out = out;
    job.limit = deadline_or_zero(domain_timeout);
    return (domain_name && sweep_servers(job, name, domain_name)) ||
           sweep_servers(job, name, nullptr);
}

ip_addr dns_resolve(char* name) {
    if (!name) return 0;
    if (is_dotted(strip_crlf(name))) return parse_dotted(name);
    if (const cache_entry* entry = find_cached(name)) return entry->address;

    uint32_t answer = 0;
    if (!dns_query_server(name, dns_type_a, dns_take_address, &answer)) return 0;
    remember(name, net_to_host32(answer));
    return net_to_host32(answer);
}

ip_addr resolve_host(char* name) {
    return dns_resolve(name);
}

bool dns_reverse(ip_addr address, char* out) {
    char reversed[dotted_text_size];
    char name[64];
    snprintf(name, sizeof name, "%s.IN-ADDR.ARPA.", ip_to_dotted(reversed, net_to_host32(address)));
    return dns_query_server(name, dns_type_ptr, dns_take_name, out);
}

bool resolve_reverse(ip_addr address, char* out) {
    return dns_reverse(address, out);
}

} // namespace tarnel
