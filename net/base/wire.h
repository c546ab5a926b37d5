// Byte order. take and put read and write one big-endian field and step over it, so a header is
// handled field by field; Byte is an ordinary byte or a pool_byte.
#pragma once

#include "net/base/address.h"

namespace tarnel {

constexpr uint16_t byte_swap16(uint16_t x) {
    return __builtin_bswap16(x);
}

// Wherever Clang recognises a byte swap it may use BSWAP, even for the 386, which has none. So a
// part of each value passes through here, out of its sight.
inline uint32_t opaque(uint32_t part) {
    asm("" : "+r"(part));
    return part;
}

inline uint32_t byte_swap32(uint32_t x) {
    return opaque(x & 0xFF) << 24 | opaque(x >> 8 & 0xFF) << 16 | opaque(x >> 16 & 0xFF) << 8 |
           x >> 24;
}

constexpr uint16_t net_to_host16(uint16_t x) {
    return byte_swap16(x);
}

constexpr uint16_t host_to_net16(uint16_t x) {
    return byte_swap16(x);
}

inline uint32_t net_to_host32(uint32_t x) {
    return byte_swap32(x);
}

template <typename Byte>
uint8_t take8(Byte*& at) {
    return *at++;
}

template <typename Byte>
uint16_t take16(Byte*& at) {
    const uint32_t high = opaque(take8(at));
    return high << 8 | take8(at);
}

template <typename Byte>
uint32_t take32(Byte*& at) {
    const uint32_t high = take16(at);
    return high << 16 | take16(at);
}

template <typename Byte>
eth_addr take_hw(Byte*& at) {
    eth_addr hw{};
    for (uint8_t& byte : hw.bytes) byte = take8(at);
    return hw;
}

template <typename Byte>
void put8(Byte*& at, uint8_t value) {
    *at++ = value;
}

template <typename Byte>
void put16(Byte*& at, uint16_t value) {
    put8(at, opaque(value >> 8));
    put8(at, value & 0xFF);
}

template <typename Byte>
void put32(Byte*& at, uint32_t value) {
    put16(at, value >> 16);
    put16(at, value & 0xFFFF);
}

inline void put_bytes(uint8_t*& at, const void* bytes, size_t size) {
    memcpy(at, bytes, size);
    at += size;
}

inline void put_hw(uint8_t*& at, const eth_addr& hw) {
    put_bytes(at, hw.bytes, sizeof hw.bytes);
}

} // namespace tarnel
