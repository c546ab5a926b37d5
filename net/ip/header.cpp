#include "net/ip/header.h"

#include "net/base/checksum.h"
#include "net/link/link.h"
#include "net/link/pool.h"

namespace tarnel {
namespace {

constexpr uint8_t version_4_without_options = 0x45;
constexpr uint16_t dont_fragment_flag = 0x4000;
constexpr uint16_t more_fragments_flag = 0x2000;
constexpr uint16_t fragment_offset_mask = 0x1FFF;

constexpr int total_length_field = 2;
constexpr int identification_field = 4;
constexpr int fragment_field = 6;
constexpr int checksum_field = 10;

uint16_t field_at(const pool_byte* at) {
    return take16(at);
}

template <typename Byte>
void seal(Byte* header, int header_length, int payload_length) {
    Byte* at = header + total_length_field;
    put16(at, header_length + payload_length);
    at = header + checksum_field;
    put16(at, 0);
    store_checksum(header + checksum_field, inet_checksum(header, header_length));
}

} // namespace

bool parse_quoted_ip(const pool_byte* header, int size, ip_datagram& ip) {
    if (size < ip_header_size) return false;
    const pool_byte* at = header;
    ip.header_length = (take8(at) & 0x0F) * 4;
    if (ip.header_length < ip_header_size || ip.header_length > size) return false;
    ip.tos = take8(at);
    take16(at); // total length
    ip.identification = take16(at);
    const uint16_t fragment = take16(at);
    ip.more_fragments = fragment & more_fragments_flag;
    ip.fragment_offset = (fragment & fragment_offset_mask) * fragment_unit;
    ip.ttl = take8(at);
    ip.protocol = take8(at);
    take16(at); // checksum
    ip.source = take32(at);
    ip.destination = take32(at);

    ip.header = header;
    ip.payload = header + ip.header_length;
    ip.payload_length = size - ip.header_length;
    return true;
}

bool parse_ip(const pool_byte* header, ip_datagram& ip) {
    const int total_length = field_at(header + total_length_field);
    return total_length <= pkt_pool_payload_room() && parse_quoted_ip(header, total_length, ip) &&
           inet_checksum(header, ip.header_length) == checksum_good;
}

bool ip_is_fragment(const pool_byte* header) {
    return field_at(header + fragment_field) & ~dont_fragment_flag;
}

uint16_t ip_identification(const pool_byte* header) {
    return field_at(header + identification_field);
}

void ip_seal_header(pool_byte* header, int header_length, int payload_length) {
    seal(header, header_length, payload_length);
}

uint8_t* ip_begin(const eth_addr& first_hop) {
    return link_format_frame(first_hop, frame_type::ip) + ip_header_size;
}

bool ip_send(uint8_t* payload, int payload_length, const ip_header& header) {
    uint8_t* const start = payload - ip_header_size;
    uint8_t* at = start;
    put8(at, version_4_without_options);
    put8(at, header.tos);
    put16(at, 0); // total length
    put16(at, header.identification);
    put16(at, (header.more_fragments ? more_fragments_flag : 0) |
                  header.fragment_offset / fragment_unit);
    put8(at, header.ttl);
    put8(at, header.protocol);
    put16(at, 0); // checksum
    put32(at, header.source);
    put32(at, header.destination);
    seal(start, ip_header_size, payload_length);
    return link_send_frame(ip_header_size + payload_length) == 0;
}

pseudo_block make_pseudo_block(const ip_header& ip, uint16_t length, uint16_t payload_sum) {
    pseudo_block block{};
    uint8_t* at = block.bytes;
    put32(at, ip.source);
    put32(at, ip.destination);
    put16(at, ip.protocol);
    put16(at, length);
    put_bytes(at, &payload_sum, sizeof payload_sum);
    return block;
}

uint16_t pseudo_block_sum(const pseudo_block& block) {
    return inet_checksum(block.bytes, sizeof block.bytes);
}

} // namespace tarnel
