#include "net/transport/tcp_receive.h"

#include "net/base/console.h"
#include "net/base/numbers.h"

namespace tarnel {
namespace {

constexpr uint16_t largest_peer_window = 0x7FFF;

// The sequence number just past the last byte that the buffer has room for.
uint32_t window_end(const tcp_socket& s) {
    return s.rcv_next + max(s.maxrdatalen - s.rdatalen, 0);
}

uint32_t earlier_of(uint32_t a, uint32_t b) {
    return seq_after(a, b) ? b : a;
}

// Copies the segment's bytes from first up to end to their place in the buffer.
void store(tcp_socket& s, const tcp_segment& seg, uint32_t first, uint32_t end) {
    copy_from_pool(s.recv_buffer + s.rdatalen + seq_distance(s.rcv_next, first),
                   seg.data + seq_distance(data_start(seg), first), seq_distance(first, end));
}

void advance_to(tcp_socket& s, uint32_t seq) {
    s.rdatalen += seq_distance(s.rcv_next, seq);
    s.rcv_next = seq;
}

void hand_to_handler(tcp_socket& s, const tcp_segment& seg) {
    const int known = seq_distance(data_start(seg), s.rcv_next);
    s.rcv_next +=
        s.data_handler(s, seg.data + known, seg.data_length - known, seg.pseudo, seg.header);
    // The handler never sees the held block; the peer will send those bytes again.
    if (!seq_after(s.held_start, s.rcv_next)) tcp_drop_held(s);
}

void take_in_order(tcp_socket& s, const tcp_segment& seg) {
    const uint32_t limit = s.held_start ? s.held_start : window_end(s);
    const uint32_t end = earlier_of(data_end(seg), limit);
    store(s, seg, s.rcv_next, end);
    advance_to(s, end);
    if (s.held_start && s.rcv_next == s.held_start) {
        advance_to(s, s.held_end);
        tcp_drop_held(s);
    }
}

void hold_out_of_order(tcp_socket& s, const tcp_segment& seg) {
    const uint32_t first = data_start(seg);
    const uint32_t end = earlier_of(data_end(seg), window_end(s));
    if (!s.held_start) {
        store(s, seg, first, end);
        s.held_start = first;
        s.held_end = end;
        return;
    }
    // There is only one block, so a segment that does not touch it is lost.
    if (seq_after(s.held_start, end) || seq_after(first, s.held_end)) return;
    if (seq_after(s.held_start, first)) {
        store(s, seg, first, s.held_start);
        s.held_start = first;
    }
    if (seq_after(end, s.held_end)) {
        store(s, seg, s.held_end, end);
        s.held_end = end;
    }
}

void take_data(tcp_socket& s, const tcp_segment& seg) {
    const bool starts_exactly = data_start(seg) == s.rcv_next;
    if (seq_within(s.rcv_next, data_start(seg), seg.data_length - 1)) {
        if (s.data_handler) {
            hand_to_handler(s, seg);
        } else {
            take_in_order(s, seg);
        }
        s.output_pending = s.send_count != 0;
        // The peer is alive, yet has not acknowledged what went out long ago: send that again.
        if (starts_exactly && deadline_passed(s.goback_deadline)) s.send_inflight = 0;
    } else if (data_start(seg) - s.rcv_next < window_end(s) - s.rcv_next) {
        hold_out_of_order(s, seg);
    }
}

bool held_block_is_sound(const tcp_socket& s) {
    return seq_after(s.held_start, s.rcv_next) && seq_after(s.held_end, s.held_start) &&
           !seq_after(s.held_end, window_end(s));
}

} // namespace

void tcp_take_window(tcp_socket& s, const tcp_segment& seg) {
    s.peer_window = min(seg.window, largest_peer_window);
    s.peer_window_closed = seg.window == 0;
}

void tcp_ProcessData(tcp_socket& s, tcp_segment& seg) {
    if (s.icmp_errors != 0) --s.icmp_errors;
    tcp_take_window(s, seg);
    if (seg.mss != 0) s.max_seg = min(s.max_seg, seg.mss);
    if (seg.data_length > 0) take_data(s, seg);

    if (data_end(seg) != s.rcv_next) seg.flags &= ~tcp_fin;
    // Nothing can follow the end of the stream, whatever seemed to.
    if (has_flags(seg, tcp_fin)) tcp_drop_held(s);
    if (s.held_start && !held_block_is_sound(s)) breakout("tcp_ProcessData", breakout_buffer);
}

native_int tcp_read(tcp_socket& s, void* buffer, native_int max) {
    const native_int count = sock_take_buffered(s, buffer, max);
    if (count <= 0) return count;
    if (s.rdatalen == 0 && !s.held_start) {
        tcp_send_segment(s);
        return count;
    }

    const int held_reach = s.held_start ? __builtin_abs(seq_distance(s.rcv_next, s.held_end)) : 0;
    const int in_use = s.rdatalen + held_reach;
    if (in_use > s.maxrdatalen - count) {
        con_fprintf(stderr, "rdatalen=%8.1d  diff=%8.1d  maxrdatalen=%8.1u  x=%8.1d\n", s.rdatalen,
                    held_reach, s.maxrdatalen, count);
        breakout("tcp_read", breakout_buffer);
    }
    memmove(s.recv_buffer, s.recv_buffer + count, in_use);
    tcp_send_later(s);
    return count;
}

} // namespace tarnel
