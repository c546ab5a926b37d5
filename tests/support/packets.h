// Packets built and taken apart without any of the system's own code.
#pragma once

#include <string>

#include "tests/support/scripted.h"

namespace tarnel::test {

constexpr uint32_t ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint32_t{a} << 24 | b << 16 | c << 8 | d;
}

constexpr uint32_t own_ip = ip(192, 0, 2, 10);
constexpr uint32_t host_ip = ip(192, 0, 2, 1);
constexpr uint32_t all_ones = 0xFFFFFFFF;

constexpr uint8_t ICMP = 1, TCP = 6, UDP = 17;
constexpr uint8_t FIN = 0x01, SYN = 0x02, RST = 0x04, PSH = 0x08, ACK = 0x10;
constexpr uint16_t MORE_FRAGMENTS = 0x2000;

bytes operator+(bytes a, const bytes& b);
bytes hex(const std::string& digits); // blanks are ignored
bytes text(const std::string& characters);
std::string as_text(const bytes& data);
bytes be16(uint16_t value);
bytes be32(uint32_t value);
bytes slice(const bytes& data, size_t first, size_t count = SIZE_MAX);
uint32_t number(const bytes& data, size_t first, size_t size);
// Bytes that do not repeat for a long stretch, so that a misplaced one shows.
bytes pattern(size_t size);
// The checksum of data, put into its zeroed field.
bytes with_checksum(bytes data, size_t field, const bytes& pseudo_header = {});
// An IP packet with a good checksum over as much header as its first byte claims.
bytes with_header_checksum(const bytes& packet);

// Every neighbour's hardware address holds its IP address.
bytes hw_of(uint32_t address);
bytes own_hw_bytes();

struct datagram {
    uint8_t protocol = 0;
    bytes payload = {};
    uint32_t source = host_ip;
    uint32_t destination = own_ip;
    uint16_t fragment = 0; // flags and offset
    uint16_t id = 0;       // 0 takes the next in the order in which the pool picks frames
    uint8_t ttl = 64;
    uint8_t tos = 0;
    bytes options = {};

    bytes build() const;
    bytes pseudo_header() const;
};

struct segment {
    uint8_t flags = 0;
    uint32_t seq = 0;
    uint32_t ack = 0;
    bytes data = {};
    uint16_t window = 8192;
    bytes options = {};
    uint16_t source_port = 0;
    uint16_t destination_port = 0;
};

datagram tcp_datagram(const segment& content);
datagram udp_datagram(uint16_t source_port, uint16_t destination_port, const bytes& data,
                      uint32_t source = host_ip, uint32_t destination = own_ip);
datagram icmp_datagram(uint8_t type, uint8_t code, uint32_t rest, const bytes& data);
bytes arp_frame(uint16_t operation, uint32_t sender, uint32_t target);
// Adds the Ethernet header, unless the link is SLIP.
bytes ip_frame(const bytes& packet);
void restart_identifications();

// A frame that the system has sent. Decoding insists on good lengths and checksums.
struct sent_frame {
    explicit sent_frame(const bytes& frame);

    bytes raw;
    uint32_t tick;
    bytes hw_destination;
    bytes arp; // empty unless it is ARP
    datagram ip;
    segment tcp; // for UDP too: ports and data
};

} // namespace tarnel::test
