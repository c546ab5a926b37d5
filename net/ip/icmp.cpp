/*
 * Checks a received ICMP message, offers it to the hook, then answers an echo request or treats
 * the message as a report on a datagram that we sent. A report quotes the start of that datagram,
 * and the ports and address in the quote pick out the TCP sockets to slow down, reroute or abort.
 * Echo replies and port-unreachable errors share one send routine, which builds them in the
 * outgoing frame. A parsed message points into the received datagram, so it must not outlive that
 * datagram's slot.
 */
#include "net/ip/icmp.h"

#include "net/base/checksum.h"
#include "net/base/console.h"
#include "net/base/numbers.h"
#include "net/config/settings.h"
#include "net/link/arp.h"
#include "net/link/link.h"
#include "net/transport/tcp.h"

namespace tarnel {
namespace {

enum icmp_type : uint8_t {
    echo_reply = 0,
    unreachable = 3,
    source_quench = 4,
    redirect = 5,
    echo_request = 8,
    time_exceeded = 11,
    parameter_problem = 12,
};

constexpr uint8_t code_port_unreachable = 3;
constexpr uint8_t code_ttl_exceeded = 0;

constexpr int icmp_header_size = 8;
constexpr int checksum_field = 2;
constexpr int quoted_ports_size = 4;
constexpr int quoted_payload_size = 8;
constexpr uint8_t icmp_ttl = 250;
// A socket whose sturdiness is 100 or more is slowed down by errors but not aborted by them.
constexpr uint8_t unshakeable_sturdiness = 100;

constexpr const char* unreachable_texts[] = {
    "Network Unreachable",
    "Host Unreachable",
    "Protocol Unreachable",
    "Port Unreachable",
    "Fragmentation Needed and DF set",
    "Source Route Failed",
    "Destination Network Unknown",
    "Destination Host Unknown",
    "Source Host Isolated",
    "Destination Network Prohibited",
    "Destination Host Prohibited",
    "Network TOS Unreachable",
    "Host TOS Unreachable",
};
constexpr const char* redirect_texts[] = {
    "Redirect for Network",
    "Redirect for Host",
    "Redirect for TOS and Network",
    "Redirect for TOS and Host",
};
constexpr const char* time_exceeded_texts[] = {
    "TTL Exceeded in Transit",
    "Fragment Reassembly Time Exceeded",
};

struct icmp_message {
    uint8_t type;
    uint8_t code;
    uint32_t rest; // identifier and sequence number, or a redirect's gateway
    const pool_byte* data;
    int data_length;
};

// The datagram of ours that a report is about.
struct quoted_datagram {
    uint8_t protocol;
    ip_addr peer_ip;
    uint16_t own_port;
    uint16_t peer_port;
};

enum class report_kind : uint8_t { error = 1, quench = 2, new_route = 5 };

icmp_hook_function icmp_hook;
uint16_t icmp_ip_ident;
bool icmp_redirect_busy;

// The length test comes first because the eight header bytes are read without further checks. The
// checksum is tested last, so message may be filled in although the result is false.
bool parse_icmp(const ip_datagram& ip, icmp_message& message) {
    if (ip.payload_length < icmp_header_size) return false;
    const pool_byte* at = ip.payload;
    message.type = take8(at);
    message.code = take8(at);
    take16(at); // checksum
    message.rest = take32(at);
    message.data = at;
    message.data_length = ip.payload_length - icmp_header_size;
    return inet_checksum(ip.payload, ip.payload_length) == checksum_good;
}

// The quote is a datagram that we sent, so its destination is the peer and the first of its two
// ports is our own. TCP and UDP both begin with those ports, which is why four payload bytes are
// enough.
bool parse_quote(const icmp_message& report, quoted_datagram& quoted) {
    ip_datagram ip{};
    if (!parse_quoted_ip(report.data, report.data_length, ip)) return false;
    if (ip.payload_length < quoted_ports_size) return false;
    const pool_byte* at = ip.payload;
    quoted = {ip.protocol, ip.destination, take16(at), take16(at)};
    return true;
}

// Answers go back the way that their cause came, without ARP.
void icmp_send_packet(const ip_datagram& cause, const icmp_message& message) {
    const int length = icmp_header_size + message.data_length;
    // With a 14-byte Ethernet header the room is 1500 bytes, which leaves 1472 for data. A longer
    // answer is dropped rather than split into fragments.
    if (ip_header_size + length > link_payload_room()) return;

    uint8_t* const start = ip_begin(link_frame_source(cause.header));
    uint8_t* at = start;
    put8(at, message.type);
    put8(at, message.code);
    // The field must hold zero while the sum is taken; the real checksum is stored once the data
    // is in place.
    put16(at, 0);
    put32(at, message.rest);
    copy_from_pool(at, message.data, message.data_length);
    store_checksum(start + checksum_field, inet_checksum(start, length));
    ip_send(start, length,
            {cause.destination, cause.source, protocol_icmp, icmp_ttl, icmp_ip_ident++});
}

void icmp_print_message(const char* text) {
    con_outs("ICMP: ");
    con_outs(text);
    con_outs("\n");
}

// The array's length comes from its type, so the bound follows the table. Code 12 finds the last
// unreachable text; code 13 gives null, and on_report then ignores the report.
template <size_t Count>
const char* text_for_code(const char* const (&texts)[Count], uint8_t code) {
    return code < Count ? texts[code] : nullptr;
}

// Null for anything that is not a known report.
const char* report_text(const icmp_message& message) {
    switch (message.type) {
    case unreachable: return text_for_code(unreachable_texts, message.code);
    case source_quench: return "Source Quench";
    case redirect: return text_for_code(redirect_texts, message.code);
    case time_exceeded: return text_for_code(time_exceeded_texts, message.code);
    case parameter_problem: return "IP Parameter Problem";
    default: return nullptr;
    }
}

// The effect builds up: two calls in a row leave rto at 16 times its earlier value.
void slow_down(tcp_socket& s) {
    s.cwnd = 1;
    s.cwnd_acks = 1;
    s.rto *= 4;
    s.srtt8 *= 4;
    s.rttdev4 *= 4;
}

// The count before this error is what is compared. With a sturdiness of 3, the first four errors
// slow the connection down and the fifth aborts it.
void count_error(tcp_socket& s, const char* text) {
    const uint8_t earlier_errors = s.icmp_errors++;
    if (earlier_errors <= s.sturdiness || s.sturdiness >= unshakeable_sturdiness) {
        return slow_down(s);
    }
    // Time-exceeded reports come without a text, so the general wording stands in for them.
    s.message = text ? text : "ICMP closed connection";
    s.send_count = 0;
    tcp_discard_received(s);
    tcp_abort_socket(s);
}

void change_first_hop(tcp_socket& s, ip_addr gateway) {
    // The resolution polls the stack, and that may bring the next redirect.
    if (icmp_redirect_busy) return;
    icmp_redirect_busy = true;
    // If the gateway does not answer, peer_hw keeps its old value and the connection stays on its
    // present route.
    arp_resolve_hw(gateway, &s.peer_hw);
    icmp_redirect_busy = false;
}

// A socket must match in both ports and in the peer's address. Reports about other protocols have
// been printed or read by now, but change no socket.
void icmp_notify_sockets(const quoted_datagram& quoted, report_kind kind,
                         const char* text = nullptr, ip_addr gateway = 0) {
    if (quoted.protocol != protocol_tcp) return;
    for (stack_socket* s = tcp_socket_list; s; s = s->next) {
        if (s->own_port != quoted.own_port || s->peer_port != quoted.peer_port ||
            s->peer_ip != quoted.peer_ip) {
            continue;
        }
        switch (kind) {
        case report_kind::error: count_error(as_tcp(*s), text); break;
        case report_kind::quench: slow_down(as_tcp(*s)); break;
        case report_kind::new_route: change_first_hop(as_tcp(*s), gateway); break;
        }
    }
}

// An unknown type or code, or a quote too short to hold the ports, ends the matter before anything
// is printed. Parameter problems are printed and have no other effect.
void on_report(const icmp_message& report) {
    const char* text = report_text(report);
    quoted_datagram quoted{};
    if (!text || !parse_quote(report, quoted)) return;

    if (report.type == redirect) {
        icmp_notify_sockets(quoted, report_kind::new_route, nullptr, report.rest);
    }
    icmp_print_message(text);
    if (report.type == unreachable) icmp_notify_sockets(quoted, report_kind::error, text);
    if (report.type == source_quench) icmp_notify_sockets(quoted, report_kind::quench);
    // An expired TTL counts as an error against the connection; a reassembly timeout, code 1, is
    // only printed.
    if (report.type == time_exceeded && report.code == code_ttl_exceeded) {
        icmp_notify_sockets(quoted, report_kind::error);
    }
}

} // namespace

void icmp_input(const ip_datagram& ip) {
    icmp_message message{};
    if (!parse_icmp(ip, message) || (icmp_hook && !icmp_hook(ip))) return;
    if (message.type != echo_request) return on_report(message);
    if (!is_own_address(ip.destination)) return;
    // The type is all that changes. The identifier, sequence number and data still come from the
    // request, so the sender gets back exactly what it sent.
    message.type = echo_reply;
    icmp_send_packet(ip, message);
}

// Quotes the IP header and at most eight bytes behind it: a 20-byte header with 100 bytes of
// payload gives 28. Those eight bytes include the ports by which the sender finds its socket.
void icmp_send_port_unreachable(const ip_datagram& ip) {
    const int quoted_length = ip.header_length + min(ip.payload_length, quoted_payload_size);
    icmp_send_packet(ip, {unreachable, code_port_unreachable, 0, ip.header, quoted_length});
}

// Interrupts are off during the store so that no interrupt handler can see a half-written pointer.
void icmp_set_hook(icmp_hook_function hook) {
    disable_interrupts();
    icmp_hook = hook;
    enable_interrupts();
}

} // namespace tarnel
