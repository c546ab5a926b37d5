// The IPv4 header (RFC 791): the one place that reads it, checks its lengths and writes it, and the
// pseudo-header that UDP and TCP add to their checksums.
#pragma once

#include "net/base/address.h"
#include "target.h"

namespace tarnel {

constexpr uint8_t protocol_icmp = 1;
constexpr uint8_t protocol_tcp = 6;
constexpr uint8_t protocol_udp = 17;

constexpr int ip_header_size = 20;
constexpr int fragment_unit = 8;
constexpr uint8_t transport_ttl = 254;

struct ip_header {
    ip_addr source;
    ip_addr destination;
    uint8_t protocol;
    uint8_t ttl;
    uint16_t identification;
    uint8_t tos = 0;
    bool more_fragments = false;
    uint16_t fragment_offset = 0; // in bytes
};

// A received datagram. Its bytes stay in the pool, and its payload lies inside its slot.
struct ip_datagram : ip_header {
    const pool_byte* header;
    int header_length;
    const pool_byte* payload;
    int payload_length;
};

// False when the lengths are impossible or the header checksum is wrong.
bool parse_ip(const pool_byte* header, ip_datagram& ip);
// For the header that an ICMP error quotes: the payload is whatever of size lies behind it.
bool parse_quoted_ip(const pool_byte* header, int size, ip_datagram& ip);

// These two look at a header that nobody has checked yet.
bool ip_is_fragment(const pool_byte* header);
uint16_t ip_identification(const pool_byte* header);

// Gives a reassembled datagram its length and a fresh header checksum.
void ip_seal_header(pool_byte* header, int header_length, int payload_length);

// Starts a datagram in the outgoing frame and returns the place for its payload.
uint8_t* ip_begin(const eth_addr& first_hop);
// Puts the header in front of that payload and sends the frame. False when the driver refused it.
bool ip_send(uint8_t* payload, int payload_length, const ip_header& header);

// The pseudo-header, followed by the sum of the UDP or TCP bytes that it stands before.
struct pseudo_block {
    uint8_t bytes[14];
};
pseudo_block make_pseudo_block(const ip_header& ip, uint16_t length, uint16_t payload_sum);
uint16_t pseudo_block_sum(const pseudo_block& block);

} // namespace tarnel
