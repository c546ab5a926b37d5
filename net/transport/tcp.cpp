#include "net/transport/tcp.h"

#include "net/base/numbers.h"
#include "net/base/wire.h"
#include "net/config/settings.h"
#include "net/link/arp.h"

namespace tarnel {
namespace {

constexpr int first_backoff_ticks = 4;
constexpr int answer_margin_ticks = 2;
// With its margin it must still fit the 16 bits of TARNEL's tick counts.
constexpr int longest_rto = 0xFFFF - answer_margin_ticks;
constexpr int first_syn_wait_seconds = 1;

// The fastest bits of the clock go to the top, so that successive connections start far apart.
uint32_t initial_sequence_number() {
    return byte_swap32(deadline_seconds(1)) & 0xFFFF0000;
}

bool send_one_segment(tcp_socket& s, int offset, int count) {
    const bool syn = s.next_flags & tcp_syn;
    ip_header ip{s.own_ip, s.peer_ip, protocol_tcp, transport_ttl,
                 static_cast<uint16_t>(++ip_ident)};
    ip.tos = s.tos;
    tcp_header header{};
    header.source_port = s.own_port;
    header.destination_port = s.peer_port;
    header.seq = s.snd_una + offset;
    header.ack = s.rcv_next;
    // A FIN before the end of the queue would pass a cut stream off as whole.
    header.flags = offset + count < s.send_count ? s.next_flags & ~tcp_fin : s.next_flags;
    header.window = s.maxrdatalen - s.rdatalen;
    header.mss = syn ? s.max_seg : 0;
    return tcp_transmit(s.peer_hw, ip, header, s.send_buffer + offset, syn ? 0 : count);
}

void arm_retransmission(tcp_socket& s, bool carried_data) {
    s.timed_send = 0;
    if (s.rtx_mode == RTX_RETRANSMIT) {
        s.rto = s.rto ? min(s.rto * 3 / 2, longest_rto) : first_backoff_ticks;
    } else {
        if (s.output_pending || s.send_count != 0) s.timed_send = deadline_ticks(0);
        s.rtx_mode = RTX_NONE;
    }
    s.rtx_deadline = tcp_answer_deadline(s);
    if (carried_data) s.goback_deadline = s.rtx_deadline + s.rto;
}

void arm_delayed_send(tcp_socket& s) {
    const bool already_due =
        tcp_owes_output(s) && s.rtx_deadline != 0 && s.rtx_deadline < deadline_ticks(1);
    if (already_due) return;
    s.rtx_deadline = deadline_ticks(s.rto / 16 + 1);
    s.rtx_mode = RTX_DELAYED;
}

void close_when_drained(tcp_socket& s) {
    s.next_flags |= tcp_psh | tcp_ack;
    if (s.state != tcp_state::EstClosing) {
        s.state = tcp_state::EstClosing;
        tcp_send_later(s);
    }
    s.output_pending = true;
}

void send_fin(tcp_socket& s) {
    s.next_flags = tcp_fin | tcp_ack;
    sock_set_first_message(s, "Connection closed normally");
    tcp_enter_state(s, tcp_state::FinWait1, state_timeout_seconds);
    tcp_send_segment(s);
    s.output_pending = true;
}

} // namespace

void tcp_enter_state(tcp_socket& s, tcp_state state, int timeout_seconds) {
    s.state = state;
    s.state_deadline = deadline_or_zero(timeout_seconds);
}

deadline tcp_answer_deadline(const tcp_socket& s) {
    return deadline_ticks(s.rto + answer_margin_ticks);
}

bool tcp_open_active(tcp_socket& s, uint16_t own_port, ip_addr peer_ip, uint16_t peer_port,
                     data_function handler) {
    sock_prepare(s, sizeof s, protocol_tcp, own_port);
    s.max_seg = bounded_mss() - ip_header_size - tcp_header_size;
    tcp_enter_state(s, tcp_state::SynSent, syn_timeout_seconds);
    s.cwnd = 1;
    s.srtt8 = 4;
    if (is_own_address(peer_ip) || !arp_resolve_hw(peer_ip, &s.peer_hw)) {
        // No timer looks after an unlisted record, so nothing may be left to wait for.
        tcp_unlink_socket(s);
        return false;
    }

    s.peer_ip = peer_ip;
    s.peer_port = peer_port;
    s.snd_una = initial_sequence_number();
    s.next_flags = tcp_syn;
    s.output_pending = true;
    s.data_handler = handler;
    sock_link(tcp_socket_list, s);
    tcp_send_segment(s);
    s.rtx_deadline = deadline_seconds(first_syn_wait_seconds);
    return true;
}

void tcp_close_socket(tcp_socket& s) {
    if (s.protocol != protocol_tcp) return;
    switch (s.state) {
    case tcp_state::SynSent: return tcp_unlink_socket(s);
    case tcp_state::SynRcvd:
    case tcp_state::Established:
    case tcp_state::EstClosing: return s.send_count != 0 ? close_when_drained(s) : send_fin(s);
    default: return;
    }
}

void tcp_abort_socket(tcp_socket& s) {
    sock_set_first_message(s, "TCP_ABORT");
    if (s.state != tcp_state::Closed) {
        s.next_flags = tcp_rst | tcp_ack;
        s.output_pending = true;
        tcp_send_segment(s);
    }
    s.output_pending = false;
    s.send_count = 0;
    tcp_unlink_socket(s);
}

void tcp_unlink_socket(tcp_socket& s) {
    s.state = tcp_state::Closed;
    s.protocol = 0;
    sock_unlink(tcp_socket_list, s);
}

native_int tcp_write_data(tcp_socket& s, const void* data, native_int length) {
    const int count = min<int>(length, socket_buffer_size - s.send_count);
    if (s.state != tcp_state::Established || count <= 0) return 0;
    const bool was_empty = s.send_count == 0;
    memcpy(s.send_buffer + s.send_count, data, count);
    s.send_count += count;
    s.output_pending = true;
    s.data_deadline = deadline_or_zero(data_timeout);

    if (s.mode & MODE_HOLD) {
        s.mode &= ~MODE_HOLD;
    } else if ((s.mode & MODE_PUSH) || was_empty || s.send_count > s.max_seg / 2) {
        tcp_send_segment(s);
    } else {
        tcp_send_later(s);
    }
    return count;
}

void tcp_flush_now(tcp_socket& s) {
    if (s.send_count <= 0) return;
    s.next_flags |= tcp_psh;
    if (s.send_inflight == 0) tcp_send_segment(s);
}

void tcp_send_segment(tcp_socket& s) {
    s.sent_at_once = false;
    const int start = s.rtx_mode == RTX_RETRANSMIT ? 0 : s.send_inflight;
    const int end = max(start, min<int>(s.send_count, s.peer_window));
    int offset = start;
    for (int segments = 0; segments == 0 || (offset < end && segments < s.cwnd); ++segments) {
        const int count = min<int>(s.max_seg, end - offset);
        // Never again at once: a driver that keeps refusing would make that recurse for ever.
        if (!send_one_segment(s, offset, count)) return arm_delayed_send(s);
        offset += count;
    }
    s.send_inflight = offset;
    arm_retransmission(s, offset > start);
}

void tcp_send_later(tcp_socket& s) {
    if (s.protocol != protocol_tcp) return;
    if (s.rtx_deadline > deadline_ticks(1) || s.rto > 1 || s.sent_at_once) {
        return arm_delayed_send(s);
    }
    s.rtx_mode = RTX_NONE;
    tcp_send_segment(s);
    s.sent_at_once = true;
}

} // namespace tarnel
