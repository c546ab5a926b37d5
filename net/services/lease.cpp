#include "net/services/lease.h"

#include "net/base/console.h"
#include "net/base/numbers.h"
#include "net/base/wire.h"
#include "net/config/settings.h"
#include "net/services/bootp.h"
#include "net/services/bootp_message.h"
#include "net/transport/socket_io.h"

namespace tarnel {
namespace {

constexpr uint32_t endless_lease = 0xFFFFFFFF;
// A lease can be far longer than the seconds that one deadline can hold.
constexpr uint32_t longest_step_seconds = 3600;

uint32_t dhcp_rest; // seconds to the next renewal
uint32_t dhcp_step; // the part of them that is running now; 0 when not armed
deadline dhcp_step_deadline;
uint32_t dhcp_renew_xid;
bool dhcp_socket_open;
bool dhcp_expired;
bool dhcp_busy;

void start_step() {
    dhcp_step = min(dhcp_rest, longest_step_seconds);
    dhcp_step_deadline = deadline_seconds(dhcp_step);
}

void count_to_half_lease() {
    dhcp_rest = dhcp_lease / 2;
    start_step();
}

void close_socket() {
    if (dhcp_socket_open) sock_close_socket(bootp_socket);
    dhcp_socket_open = false;
}

void expire() {
    con_outs("DHCP lease expired, network disabled.\n");
    close_socket();
    dhcp_expired = true;
}

void send_renewal() {
    if (!dhcp_socket_open) {
        dhcp_socket_open = udp_open_socket(bootp_socket, bootp_client_port, dhcp_server_id,
                                           bootp_server_port, nullptr);
    }
    if (!dhcp_socket_open) {
        con_outs("Unable to resolve dhcp server.\n");
        return;
    }
    dhcp_renew_xid = (dhcp_renew_xid ? dhcp_renew_xid : byte_swap32(my_ip_addr)) + 1;
    bootp_send(bootp_socket,
               {request_kind::renewal, dhcp_renew_xid, 1, my_ip_addr, dhcp_server_id});
}

// Returns whether the answer settled the renewal, one way or the other.
bool take_answer() {
    bootp_reply reply{};
    if (!bootp_receive(bootp_socket, dhcp_renew_xid, reply)) return false;
    if (reply.your_address != my_ip_addr) return false;

    uint8_t verdict = 0;
    uint32_t new_lease = 0;
    for (dhcp_option option{}; next_option(reply, option);) {
        if (option.code == option_rebinding_time) new_lease = option_number(option);
        const uint8_t type = option.code == option_message_type ? option_type(option) : 0;
        if (type == dhcp_ack || type == dhcp_nak) verdict = type;
    }
    if (verdict == dhcp_nak) {
        expire();
        return true;
    }
    if (verdict != dhcp_ack || new_lease == 0) return false;
    close_socket();
    dhcp_lease = new_lease;
    count_to_half_lease();
    return true;
}

void keep_lease() {
    // The count may have started from an offer that promised more than was then granted.
    if (dhcp_step == 0 || dhcp_rest > dhcp_lease / 2) return count_to_half_lease();
    if (dhcp_socket_open && sock_dataready(bootp_socket) && take_answer()) return;
    if (!deadline_passed(dhcp_step_deadline)) return;

    dhcp_rest -= dhcp_step;
    dhcp_lease -= dhcp_step;
    if (dhcp_rest > 0) return start_step();
    if (dhcp_lease <= 1) return expire();
    send_renewal();
    count_to_half_lease();
}

} // namespace

bool dhcp_lease_check() {
    // Opening the socket may wait for ARP, whose polls come back here.
    if (!dhcp_expired && !dhcp_busy && dhcp_requested && dhcp_lease != endless_lease) {
        dhcp_busy = true;
        keep_lease();
        dhcp_busy = false;
    }
    return dhcp_expired;
}

} // namespace tarnel
