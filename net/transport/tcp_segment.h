// The TCP segment (RFC 793): the one place that reads it, checks its lengths and writes it; and
// arithmetic on sequence numbers.
#pragma once

#include "net/ip/header.h"

namespace tarnel {

constexpr uint8_t tcp_fin = 0x01;
constexpr uint8_t tcp_syn = 0x02;
constexpr uint8_t tcp_rst = 0x04;
constexpr uint8_t tcp_psh = 0x08;
constexpr uint8_t tcp_ack = 0x10;

constexpr int tcp_header_size = 20;

struct tcp_header {
    uint16_t source_port;
    uint16_t destination_port;
    uint32_t seq;
    uint32_t ack;
    uint8_t flags;
    uint16_t window;
    uint16_t mss; // the option; 0 when there is none
};

// A received segment. Its bytes stay in the pool.
struct tcp_segment : tcp_header {
    const pool_byte* header;
    const pool_byte* data;
    int data_length;
    pseudo_block pseudo;
};

// False when the header does not lie inside the datagram. The checksum is not judged here.
bool parse_tcp(const ip_datagram& ip, tcp_segment& seg);
bool tcp_checksum_good(const tcp_segment& seg);

// False when the driver refused the frame.
bool tcp_transmit(const eth_addr& first_hop, const ip_header& ip, const tcp_header& header,
                  const uint8_t* data, int data_length);

inline bool has_flags(const tcp_header& header, uint8_t flags) {
    return (header.flags & flags) == flags;
}

// How far one sequence number lies beyond another; negative when it lies before it.
constexpr int32_t seq_distance(uint32_t from, uint32_t to) {
    return static_cast<int32_t>(to - from);
}

constexpr bool seq_after(uint32_t a, uint32_t b) {
    return seq_distance(b, a) > 0;
}

// Whether seq lies from first up to and including first + span.
constexpr bool seq_within(uint32_t seq, uint32_t first, uint32_t span) {
    return seq - first <= span;
}

// A SYN takes up the sequence number before the data, a FIN the one behind them.
inline uint32_t data_start(const tcp_segment& seg) {
    return seg.seq + (has_flags(seg, tcp_syn) ? 1 : 0);
}

inline uint32_t data_end(const tcp_segment& seg) {
    return data_start(seg) + seg.data_length;
}

} // namespace tarnel
