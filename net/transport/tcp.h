// The record of a TCP connection, and its output side: open, write, close and sending.
// This TCP is a client; nothing listens.
#pragma once

#include "net/transport/record.h"
#include "net/transport/tcp_segment.h"

namespace tarnel {

enum class tcp_state : uint16_t {
    Listen,
    SynSent,
    SynRcvd,
    Established,
    EstClosing, // a close that waits for the send buffer to drain
    FinWait1,
    FinWait2,
    CloseWait,
    Closing,
    LastAck,
    TimeWait,
    CloseMSL,
    Closed,
};

// What rtx_deadline is waiting for.
enum rtx_kind : uint8_t {
    RTX_NONE,       // an acknowledgement
    RTX_DELAYED,    // a send that was put off for a moment
    RTX_RETRANSMIT, // the answer to a retransmission, which gives no round-trip sample
};

// How long a connection may stay in a state.
constexpr int syn_timeout_seconds = 31;
constexpr int state_timeout_seconds = 13;
constexpr int last_ack_timeout_seconds = 10;
constexpr int time_wait_seconds = 2;

// Times are in ticks; a deadline of 0 is not armed.
struct tcp_socket : stack_socket {
    tcp_state state;
    uint32_t rcv_next;
    uint32_t snd_una; // the sequence number of send_buffer[0]
    deadline state_deadline;
    bool output_pending;
    bool sent_at_once;
    uint16_t next_flags;
    uint16_t peer_window;
    bool peer_window_closed; // as last advertised: a probe sets peer_window to 1
    native_int send_count;
    native_int send_inflight;
    uint8_t cwnd; // in segments
    uint8_t cwnd_acks;
    uint16_t srtt8;   // smoothed round-trip time, times 8
    uint16_t rttdev4; // its mean deviation, times 4
    uint32_t timed_send;
    uint16_t rto;
    rtx_kind rtx_mode;
    uint8_t tos;
    deadline goback_deadline;
    deadline rtx_deadline;
    uint16_t max_seg;
    deadline inactive_deadline;
    uint8_t send_buffer[socket_buffer_size];
    deadline data_deadline; // armed while bytes are queued
    // One block of out-of-order data may wait in recv_buffer, behind the gap that precedes it.
    uint32_t held_start; // 0 when there is none
    uint32_t held_end;
};

inline tcp_socket& as_tcp(stack_socket& s) {
    return static_cast<tcp_socket&>(s);
}

// Sends the SYN. False, with the record finished, when the peer is this host or cannot be reached.
bool tcp_open_active(tcp_socket& s, uint16_t own_port, ip_addr peer_ip, uint16_t peer_port,
                     data_function handler);
void tcp_close_socket(tcp_socket& s);
void tcp_abort_socket(tcp_socket& s);
void tcp_unlink_socket(tcp_socket& s);

// Queues as much as fits and returns that count.
native_int tcp_write_data(tcp_socket& s, const void* data, native_int length);
void tcp_flush_now(tcp_socket& s);
// Sends what the windows allow: at least one segment, at most cwnd.
void tcp_send_segment(tcp_socket& s);
// Sends at once on a quick, idle connection, and otherwise within a few ticks.
void tcp_send_later(tcp_socket& s);

void tcp_enter_state(tcp_socket& s, tcp_state state, int timeout_seconds);
// When an answer to a segment sent now is overdue.
deadline tcp_answer_deadline(const tcp_socket& s);

inline bool tcp_owes_output(const tcp_socket& s) {
    return s.output_pending || s.send_count > 0 || s.rtx_mode == RTX_DELAYED;
}

inline void tcp_drop_held(tcp_socket& s) {
    s.held_start = s.held_end = 0;
}

inline void tcp_discard_received(tcp_socket& s) {
    s.rdatalen = 0;
    tcp_drop_held(s);
}

} // namespace tarnel
