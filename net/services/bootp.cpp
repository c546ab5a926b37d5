#include "net/services/bootp.h"

#include "net/base/console.h"
#include "net/base/strings.h"
#include "net/config/settings.h"
#include "net/link/arp.h"
#include "net/poll.h"
#include "net/services/bootp_message.h"
#include "net/services/names.h"
#include "net/transport/socket_io.h"

namespace tarnel {
namespace {

constexpr int configured = 0;
constexpr int timed_out = 1;
constexpr int socket_failed = -1;

char dhcp_domain[max_setting_length + 1];

struct exchange {
    bootp_request request;
    uint16_t step; // seconds between two sends
    uint16_t increment;
    deadline next_send;
    // The offer and the acknowledgement both carry these; only the first counts.
    bool router_taken;
    bool name_servers_taken;
    bool cookie_servers_taken;
};

// The waits come from the transaction id, so that machines which start together drift apart.
exchange plan_exchange() {
    exchange job{};
    const bool dhcp = address_mode & address_by_dhcp;
    job.request.xid = dhcp ? deadline_seconds(1) : my_ip_addr;
    job.step = (job.request.xid & 7) + 7;
    job.increment = job.request.xid >> 5 & 7;
    job.request.secs = dhcp ? job.step : 1;
    if (dhcp) {
        job.request.kind = address_mode & address_with_client_id
                               ? request_kind::discover_with_client_id
                               : request_kind::discover;
    }
    return job;
}

void send_request(exchange& job) {
    bootp_send(bootp_socket, job.request);
    job.request.secs += job.step;
    job.step += job.increment;
    job.next_send = deadline_seconds(job.step);
}

void take_router(bool& taken, const dhcp_option& option) {
    if (taken || option.length < sizeof(ip_addr)) return;
    taken = true;
    arp_add_gateway_text(nullptr, option_number(option));
}

void take_servers(bool& taken, const dhcp_option& option, ip_addr* list, native_int& count) {
    if (taken) return;
    taken = true;
    for (int offset = 0; offset < option.length; offset += sizeof(ip_addr)) {
        cfg_add_nonzero_address(&count, max_servers, list, option_number(option, offset));
    }
}

void offer_domain(const char* domain) {
    if (get_domain_name(nullptr, 0)) return;
    copy_text(dhcp_domain, domain, max_setting_length);
    set_domain_name(dhcp_domain);
}

void take_name(const dhcp_option& option) {
    // These names end up in the EHLO line, where a line end would start a command of its own.
    constexpr char delete_character = 0x7F;
    char text[UINT8_MAX + 1] = {};
    memcpy(text, option.data, option.length);
    char* end = text;
    while (!is_separator(*end) && *end != delete_character) ++end;
    *end = '\0';

    if (option.code == option_domain_name) return offer_domain(text);
    if (char* dot = strchr(text, '.')) {
        *dot = '\0';
        offer_domain(dot + 1);
    }
    copy_text(host_name, text, max_setting_length);
}

void apply_option(exchange& job, const dhcp_option& option) {
    switch (option.code) {
    case option_netmask: netmask = option_number(option); break;
    case option_server_id: dhcp_server_id = option_number(option); break;
    case option_rebinding_time: dhcp_lease = option_number(option); break;
    case option_router: take_router(job.router_taken, option); break;
    case option_name_servers:
        take_servers(job.name_servers_taken, option, nameservers, nameserver_count);
        break;
    case option_cookie_servers:
        take_servers(job.cookie_servers_taken, option, cookie_servers, cookie_server_count);
        break;
    case option_host_name:
    case option_domain_name: take_name(option); break;
    default: break;
    }
}

// Returns whether the reply ends the exchange.
bool take_reply(exchange& job) {
    bootp_reply reply{};
    if (!bootp_receive(bootp_socket, job.request.xid, reply)) return false;
    if (reply.your_address == 0) {
        con_outs("Rejecting zero address.\n");
        return false;
    }

    bool dhcp_type_seen = false;
    for (dhcp_option option{}; next_option(reply, option);) {
        if (option.code != option_message_type) continue;
        if (option_type(option) != (dhcp_requested ? dhcp_ack : dhcp_offer)) return false;
        dhcp_type_seen = true;
    }
    for (dhcp_option option{}; next_option(reply, option);) apply_option(job, option);
    if (!dhcp_type_seen || dhcp_requested) {
        my_ip_addr = reply.your_address;
        return true;
    }

    dhcp_requested = true;
    job.request.kind = request_kind::request;
    job.request.address = reply.your_address;
    job.request.server_id = dhcp_server_id;
    send_request(job);
    return false;
}

int run_exchange(exchange& job) {
    const deadline limit = deadline_seconds(bootp_timeout);
    send_request(job);
    for (;;) {
        if (deadline_passed(job.next_send)) send_request(job);
        if (deadline_passed(limit)) return timed_out;
        if (!stack_wait_pass(bootp_socket)) return socket_failed;
        if (sock_dataready(bootp_socket) && take_reply(job)) return configured;
    }
}

} // namespace

udp_socket bootp_socket;
ip_addr dhcp_server_id = broadcast_ip_addr;
uint32_t dhcp_lease;
bool dhcp_requested;

int bootp_configure() {
    exchange job = plan_exchange();
    my_ip_addr = 0;
    dhcp_requested = false;
    dhcp_lease = 0;
    if (!udp_open_socket(bootp_socket, bootp_client_port, bootp_server, bootp_server_port,
                         nullptr)) {
        con_outs("Unable to resolve bootp server.\n");
        return socket_failed;
    }
    const int result = run_exchange(job);
    sock_close_socket(bootp_socket);
    return result;
}

} // namespace tarnel
