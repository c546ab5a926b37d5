#include "net/transport/tcp_input.h"

#include "net/base/console.h"
#include "net/base/numbers.h"
#include "net/config/settings.h"
#include "net/link/link.h"
#include "net/transport/tcp_receive.h"

namespace tarnel {
namespace {

constexpr uint16_t largest_srtt8 = 1440;
constexpr uint16_t largest_rttdev4 = 360;
constexpr int no_timeout = 0;

// Keeps a flood of stray segments from drawing a flood of resets.
deadline reset_deadline;

void tcp_send_reset(const ip_datagram& ip, const tcp_segment& seg) {
    if (has_flags(seg, tcp_rst) || !deadline_passed(reset_deadline)) return;
    reset_deadline = deadline_ticks(1);

    tcp_header reset{};
    reset.source_port = seg.destination_port;
    reset.destination_port = seg.source_port;
    reset.flags = tcp_rst;
    if (has_flags(seg, tcp_ack)) {
        reset.seq = seg.ack;
    } else if (has_flags(seg, tcp_syn)) {
        reset.ack = seg.seq + 1;
        reset.flags |= tcp_ack;
    } else {
        reset.ack = seg.seq + ip.payload_length;
    }
    const uint16_t ident = ++ip_ident;
    tcp_transmit(link_frame_source(ip.header),
                 {ip.destination, ip.source, protocol_tcp, transport_ttl, ident, ip.tos}, reset,
                 nullptr, 0);
}

tcp_socket* find_connection(const ip_datagram& ip, const tcp_segment& seg) {
    for (stack_socket* s = tcp_socket_list; s; s = s->next) {
        if (s->own_port == seg.destination_port && s->peer_port == seg.source_port &&
            s->own_ip == ip.destination && s->peer_ip == ip.source) {
            return &as_tcp(*s);
        }
    }
    return nullptr;
}

// With nothing queued, snd_una is the number of our SYN or FIN.
bool acks_our_flag(const tcp_socket& s, const tcp_segment& seg) {
    return has_flags(seg, tcp_ack) && seg.ack == s.snd_una + 1;
}

void send_flags(tcp_socket& s, uint8_t flags) {
    s.next_flags = flags;
    tcp_send_segment(s);
}

void send_if_pending(tcp_socket& s) {
    if (s.output_pending) tcp_send_later(s);
}

void on_reset(tcp_socket& s, const tcp_segment& seg) {
    const bool genuine = s.state == tcp_state::SynSent
                             ? acks_our_flag(s, seg)
                             : seq_within(seg.seq, s.rcv_next, s.maxrdatalen);
    if (!genuine) return;
    s.send_count = 0;
    // After the peer's FIN the received data are complete, and still worth reading.
    if (s.state != tcp_state::Closed && s.state != tcp_state::LastAck) tcp_discard_received(s);
    s.message = "Remote reset connection";
    tcp_unlink_socket(s);
}

// Jacobson's estimator, in scaled integers.
void update_round_trip(tcp_socket& s) {
    const int32_t sample = seq_distance(s.timed_send, deadline_ticks(0));
    if (sample >= 0) {
        const int32_t error = sample - s.srtt8 / 8;
        s.srtt8 = min<uint16_t>(s.srtt8 + error, largest_srtt8);
        s.rttdev4 =
            min<uint16_t>(s.rttdev4 + __builtin_abs(error) - s.rttdev4 / 4, largest_rttdev4);
    }
    s.rto = (s.srtt8 / 4 + s.rttdev4 + 1) / 2;
}

void grow_congestion_window(tcp_socket& s) {
    if (s.cwnd_acks == UINT8_MAX || s.cwnd_acks++ < s.cwnd) return;
    if (s.cwnd < UINT8_MAX) ++s.cwnd;
    s.cwnd_acks = 0;
}

void note_sign_of_life(tcp_socket& s) {
    if (inactive_timeout != 0) s.inactive_deadline = deadline_seconds(inactive_timeout);
    // Karn's rule: nobody can tell which copy of a repeated segment was answered.
    if (s.rtx_mode != RTX_RETRANSMIT) {
        if (s.timed_send != 0) update_round_trip(s);
        grow_congestion_window(s);
    }
    s.rtx_mode = RTX_NONE;
    s.rtx_deadline = max(s.rtx_deadline, tcp_answer_deadline(s));
}

// False when the number acknowledged lies outside the queue.
bool take_acknowledgement(tcp_socket& s, const tcp_segment& seg, breakout_code code) {
    if (!seq_within(seg.ack, s.snd_una, s.send_count)) return false;
    if (s.send_count > socket_buffer_size) breakout("tcp_handler", code);
    const int count = seq_distance(s.snd_una, seg.ack);
    if (count == 0) return true;

    s.send_count -= count;
    s.send_inflight = max(s.send_inflight - count, 0);
    s.snd_una = seg.ack;
    memmove(s.send_buffer, s.send_buffer + count, s.send_count);
    // Only progress buys the peer more time: one that answers but never reads must not hold us.
    s.data_deadline = s.send_count > 0 ? deadline_or_zero(data_timeout) : 0;
    return true;
}

void on_syn_sent(tcp_socket& s, const ip_datagram& ip, tcp_segment& seg) {
    if (!has_flags(seg, tcp_syn)) {
        tcp_send_reset(ip, seg);
        return send_if_pending(s);
    }
    s.tos = max(s.tos, ip.tos);
    s.next_flags = tcp_ack;
    s.state_deadline = deadline_seconds(state_timeout_seconds);
    if (!has_flags(seg, tcp_ack)) {
        s.rcv_next = data_start(seg);
        s.state = tcp_state::SynRcvd;
        return;
    }

    if (acks_our_flag(s, seg)) {
        s.state = tcp_state::Established;
        ++s.snd_una;
        s.rcv_next = data_start(seg);
        tcp_ProcessData(s, seg);
        s.output_pending = true;
        tcp_send_segment(s);
    } else {
        // The peer remembers an older connection between these ports.
        s.output_pending = true;
        send_flags(s, tcp_rst);
        send_flags(s, tcp_syn);
    }
    send_if_pending(s);
}

void on_syn_rcvd(tcp_socket& s, const tcp_segment& seg) {
    if (has_flags(seg, tcp_syn)) {
        s.output_pending = true;
        send_flags(s, tcp_syn | tcp_ack);
        return tcp_enter_state(s, tcp_state::SynRcvd, state_timeout_seconds);
    }
    if (!acks_our_flag(s, seg)) return send_if_pending(s);
    tcp_take_window(s, seg);
    s.next_flags = tcp_ack;
    ++s.snd_una;
    s.output_pending = false;
    tcp_enter_state(s, tcp_state::Established, no_timeout);
}

// A connection never stays half closed: our own FIN follows without waiting for the application.
void follow_peer_close(tcp_socket& s) {
    ++s.rcv_next;
    sock_set_first_message(s, "Connection closed");
    s.state = tcp_state::CloseWait;
    tcp_send_segment(s);
    tcp_enter_state(s, tcp_state::LastAck, last_ack_timeout_seconds);
    s.next_flags |= tcp_fin;
    s.output_pending = true;
}

void on_established(tcp_socket& s, tcp_segment& seg) {
    if (!has_flags(seg, tcp_ack)) return;
    if (has_flags(seg, tcp_syn)) return tcp_send_segment(s); // our first ACK was lost

    s.state_deadline = 0;
    const bool acks_more = seq_after(seg.ack, s.snd_una);
    // A closed window dropped what was in flight, and the probes may have backed off for minutes.
    const bool window_opens = s.peer_window_closed && seg.window != 0;
    if (!take_acknowledgement(s, seg, breakout_buffer) || window_opens) s.send_inflight = 0;
    s.next_flags = tcp_ack;
    tcp_ProcessData(s, seg);
    if (has_flags(seg, tcp_fin)) follow_peer_close(s);

    const bool brought_data = seg.data_length > 0;
    const bool ack_is_urgent = s.held_start || seg.data_length > s.max_seg / 2;
    if (((acks_more || window_opens) && s.send_count != 0) || (brought_data && ack_is_urgent)) {
        tcp_send_segment(s);
    } else if (brought_data) {
        tcp_send_later(s);
    }
    if (s.state == tcp_state::EstClosing) tcp_close_socket(s);
}

void answer_last_fin(tcp_socket& s, tcp_state next, int timeout_seconds) {
    ++s.rcv_next;
    send_flags(s, tcp_ack);
    s.output_pending = false;
    tcp_enter_state(s, next, timeout_seconds);
}

void take_ack_of_our_fin(tcp_socket& s, tcp_state next, int timeout_seconds) {
    ++s.snd_una;
    s.output_pending = false;
    tcp_enter_state(s, next, timeout_seconds);
}

void on_fin_wait1(tcp_socket& s, tcp_segment& seg) {
    if (seg.ack == s.snd_una) s.send_inflight = 0;
    take_acknowledgement(s, seg, breakout_buffer_closing);
    tcp_ProcessData(s, seg);

    if (has_flags(seg, tcp_fin | tcp_ack)) {
        if (!seq_after(seg.ack, s.snd_una)) {
            return answer_last_fin(s, tcp_state::Closing, state_timeout_seconds);
        }
        ++s.snd_una;
        return answer_last_fin(s, tcp_state::TimeWait, time_wait_seconds);
    }
    if (acks_our_flag(s, seg) && seg.seq == s.rcv_next && s.send_count == 0) {
        return take_ack_of_our_fin(s, tcp_state::FinWait2, state_timeout_seconds);
    }
    send_if_pending(s);
}

void on_fin_wait2(tcp_socket& s, tcp_segment& seg) {
    tcp_ProcessData(s, seg);
    if (!has_flags(seg, tcp_fin | tcp_ack) || seg.ack != s.snd_una) return send_if_pending(s);
    answer_last_fin(s, tcp_state::TimeWait, time_wait_seconds);
}

bool is_final_ack(const tcp_socket& s, const tcp_segment& seg) {
    return !has_flags(seg, tcp_fin) && seq_after(seg.ack, s.snd_una) && seg.seq == s.rcv_next;
}

void on_closing(tcp_socket& s, const tcp_segment& seg) {
    if (!has_flags(seg, tcp_ack) || !is_final_ack(s, seg)) return send_if_pending(s);
    take_ack_of_our_fin(s, tcp_state::TimeWait, time_wait_seconds);
}

// A Closed record stays listed until its data have been read.
void finish(tcp_socket& s) {
    s.state = tcp_state::Closed;
    s.output_pending = false;
}

void on_last_ack(tcp_socket& s, const tcp_segment& seg) {
    // What was still queued when the peer closed has to get there before our FIN can.
    if (seq_after(seg.ack, s.snd_una) && take_acknowledgement(s, seg, breakout_buffer_closing)) {
        tcp_take_window(s, seg);
        return tcp_send_segment(s);
    }
    if (is_final_ack(s, seg)) return finish(s);
    if (!has_flags(seg, tcp_fin)) return send_if_pending(s);
    send_flags(s, tcp_fin | tcp_ack);
    s.output_pending = true;
}

void on_time_wait(tcp_socket& s, const tcp_segment& seg) {
    if (!has_flags(seg, tcp_fin | tcp_ack)) return send_if_pending(s);
    send_flags(s, tcp_ack);
    finish(s);
}

} // namespace

void tcp_handler(const ip_datagram& ip) {
    tcp_segment seg{};
    if (!is_own_address(ip.destination) || !parse_tcp(ip, seg)) return;

    tcp_socket* s = find_connection(ip, seg);
    if (!s) return tcp_send_reset(ip, seg);
    if (!tcp_checksum_good(seg)) return tcp_send_later(*s);
    if (has_flags(seg, tcp_rst)) return on_reset(*s, seg);

    note_sign_of_life(*s);
    switch (s->state) {
    case tcp_state::SynSent: return on_syn_sent(*s, ip, seg);
    case tcp_state::SynRcvd: return on_syn_rcvd(*s, seg);
    case tcp_state::Established:
    case tcp_state::EstClosing: return on_established(*s, seg);
    case tcp_state::FinWait1: return on_fin_wait1(*s, seg);
    case tcp_state::FinWait2: return on_fin_wait2(*s, seg);
    case tcp_state::Closing: return on_closing(*s, seg);
    case tcp_state::LastAck: return on_last_ack(*s, seg);
    case tcp_state::TimeWait: return on_time_wait(*s, seg);
    default: return send_if_pending(*s);
    }
}

} // namespace tarnel
