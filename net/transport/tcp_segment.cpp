#include "net/transport/tcp_segment.h"

#include "net/base/checksum.h"
#include "net/base/wire.h"

namespace tarnel {
namespace {

constexpr int checksum_field = 16;
constexpr uint8_t option_end = 0;
constexpr uint8_t option_nop = 1;
constexpr uint8_t option_mss = 2;
constexpr uint8_t mss_option_size = 4;

// The smallest MSS among the options, 0 when there is none.
uint16_t find_mss(const pool_byte* at, const pool_byte* end) {
    uint16_t smallest = 0;
    while (at < end && *at != option_end) {
        if (*at == option_nop) {
            ++at;
            continue;
        }
        const int size = end - at >= 2 ? at[1] : 0;
        if (size == 0 || size > end - at) break;
        if (*at == option_mss && size == mss_option_size) {
            const pool_byte* value = at + 2;
            const uint16_t mss = take16(value);
            if (mss != 0 && (smallest == 0 || mss < smallest)) smallest = mss;
        }
        at += size;
    }
    return smallest;
}

} // namespace

bool parse_tcp(const ip_datagram& ip, tcp_segment& seg) {
    if (ip.payload_length < tcp_header_size) return false;
    const pool_byte* at = ip.payload;
    seg.source_port = take16(at);
    seg.destination_port = take16(at);
    seg.seq = take32(at);
    seg.ack = take32(at);
    const int header_length = (take8(at) >> 4) * 4;
    if (header_length < tcp_header_size || header_length > ip.payload_length) return false;
    seg.flags = take8(at);
    seg.window = take16(at);

    seg.header = ip.payload;
    seg.data = ip.payload + header_length;
    seg.data_length = ip.payload_length - header_length;
    seg.mss = find_mss(seg.header + tcp_header_size, seg.data);
    seg.pseudo =
        make_pseudo_block(ip, ip.payload_length, inet_checksum(ip.payload, ip.payload_length));
    return true;
}

bool tcp_checksum_good(const tcp_segment& seg) {
    return pseudo_block_sum(seg.pseudo) == checksum_good;
}

bool tcp_transmit(const eth_addr& first_hop, const ip_header& ip, const tcp_header& header,
                  const uint8_t* data, int data_length) {
    const int header_length = tcp_header_size + (header.mss ? mss_option_size : 0);
    uint8_t* const start = ip_begin(first_hop);
    uint8_t* at = start;
    put16(at, header.source_port);
    put16(at, header.destination_port);
    put32(at, header.seq);
    put32(at, header.ack);
    put8(at, header_length / 4 << 4);
    put8(at, header.flags);
    put16(at, header.window);
    put32(at, 0); // checksum and urgent pointer
    if (header.mss) {
        put8(at, option_mss);
        put8(at, mss_option_size);
        put16(at, header.mss);
    }
    if (data_length > 0) put_bytes(at, data, data_length);

    const int length = at - start;
    const pseudo_block pseudo = make_pseudo_block(ip, length, inet_checksum(start, length));
    store_checksum(start + checksum_field, pseudo_block_sum(pseudo));
    return ip_send(start, length, ip);
}

} // namespace tarnel
