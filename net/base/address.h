// IPv4 and hardware addresses, and the dotted text of the former.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace tarnel {

// In host order: 10.0.0.1 is 0x0A000001.
using ip_addr = uint32_t;

constexpr ip_addr broadcast_ip_addr = 0xFFFFFFFF;
constexpr size_t dotted_text_size = 16;

struct eth_addr {
    uint8_t bytes[6];
};

inline bool operator==(const eth_addr& a, const eth_addr& b) {
    return memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

char* ip_to_dotted(char* text, ip_addr ip);
// Whether the text has nothing but digits, blanks, dots and square brackets.
bool is_dotted(const char* text);
// Lenient: takes the low byte of each of four numbers. 0 when a dot is missing.
ip_addr parse_dotted(const char* text);
// 0 for any text that is not dotted.
ip_addr dotted_to_ip(const char* text);

} // namespace tarnel
