#include "net/transport/tcp_timers.h"

#include "net/base/numbers.h"
#include "net/config/settings.h"
#include "net/transport/socket_io.h"

namespace tarnel {
namespace {

deadline sweep_deadline;

void on_rtx_deadline(tcp_socket& s) {
    s.rtx_deadline = 0;
    if (s.rtx_mode == RTX_NONE) {
        s.rtx_mode = RTX_RETRANSMIT;
        s.send_inflight = 0;
        s.cwnd = max((3 * s.cwnd + 3) / 4, 1);
        s.cwnd_acks = 0;
    } else if (s.rtx_mode == RTX_RETRANSMIT && s.peer_window == 0) {
        s.peer_window = 1; // probe the closed window with one byte
    }
    if (s.send_count != 0) s.next_flags |= tcp_psh | tcp_ack;
    tcp_send_segment(s);
}

// Returns whether the connection ended.
bool on_state_deadline(tcp_socket& s) {
    if (s.state == tcp_state::Established || s.state == tcp_state::EstClosing) return false;
    if (s.state == tcp_state::TimeWait) {
        tcp_unlink_socket(s);
    } else {
        s.message = "Timeout, aborting";
        tcp_abort_socket(s);
    }
    return true;
}

// Returns whether the sweep goes on to the next connection.
bool run_timers(tcp_socket& s) {
    if (s.state == tcp_state::Closed) {
        tcp_retire_if_done(s);
        return true;
    }
    if (tcp_owes_output(s)) {
        if (armed_and_passed(s.rtx_deadline)) on_rtx_deadline(s);
        if (armed_and_passed(s.data_deadline)) sock_abort_socket(s);
    }
    if (inactive_timeout != 0 && armed_and_passed(s.inactive_deadline)) {
        s.message = "Connection timed out - no activity";
        sock_close_socket(s);
    }
    return !(armed_and_passed(s.state_deadline) && on_state_deadline(s));
}

} // namespace

void tcp_retire_if_done(tcp_socket& s) {
    if (s.state == tcp_state::Closed && s.rdatalen == 0) tcp_unlink_socket(s);
}

void tcp_timer_sweep() {
    if (!deadline_passed(sweep_deadline)) return;
    sweep_deadline = deadline_ticks(1);
    stack_socket* s = tcp_socket_list;
    while (s && run_timers(as_tcp(*s))) s = s->next;
}

} // namespace tarnel
