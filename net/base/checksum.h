// The Internet checksum (RFC 1071). Words are summed as they lie in memory, so a sum goes back
// into a header without a byte swap.
#pragma once

#include "platform/program.h"

namespace tarnel {

// What a header or packet adds up to, checksum field included, when it is intact.
constexpr uint16_t checksum_good = 0xFFFF;

constexpr uint16_t fold_sum(uint64_t sum) {
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}

// The one's-complement sum, not complemented.
template <typename Byte>
uint16_t inet_checksum(const Byte* buffer, native_uint length) {
    uint64_t sum = 0;
    for (; length >= 2; length -= 2, buffer += 2) sum += buffer[0] | buffer[1] << 8;
    if (length > 0) sum += buffer[0];
    return fold_sum(sum);
}

// Fills a checksum field, given the sum that was taken while the field was zero.
template <typename Byte>
void store_checksum(Byte* field, uint16_t sum) {
    field[0] = ~sum & 0xFF;
    field[1] = ~sum >> 8 & 0xFF;
}

} // namespace tarnel
