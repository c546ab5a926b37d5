#include "net/poll.h"

#include "net/ip/icmp.h"
#include "net/link/arp.h"
#include "net/link/link.h"
#include "net/services/lease.h"
#include "net/transport/tcp_input.h"
#include "net/transport/tcp_timers.h"
#include "net/transport/udp.h"
#include "platform/dos.h"

namespace tarnel {
namespace {

void ip_input(const pool_byte* header) {
    ip_datagram ip{};
    if (!parse_ip(header, ip)) return;
    switch (ip.protocol) {
    case protocol_tcp: return tcp_handler(ip);
    case protocol_udp: return udp_input(ip);
    case protocol_icmp: return icmp_input(ip);
    default: return;
    }
}

} // namespace

native_int stack_tick(stack_socket* s) {
    if (dhcp_lease_check()) {
        if (s) s->message = "DHCP lease expired";
        return 0;
    }
    if (s && s->protocol == protocol_tcp) tcp_retire_if_done(as_tcp(*s));

    frame_type type{};
    while (const pool_byte* payload = link_poll_frame(type)) {
        if (type == frame_type::ip) ip_input(payload);
        if (type == frame_type::arp) arp_input(payload);
        link_free_frame(payload);
    }
    tcp_timer_sweep();
    return s ? s->protocol : 1;
}

bool stack_wait_pass(stack_socket& s) {
    dos::kbhit();
    return stack_tick(&s) != 0;
}

} // namespace tarnel
