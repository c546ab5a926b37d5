// What the shared sources must know of Linux when they are compiled.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace tarnel {

constexpr size_t max_file_name = 255;
constexpr size_t max_path = 4095;

// A byte of a received frame. Memory is flat here, so this is an ordinary byte.
using pool_byte = uint8_t;

inline void copy_from_pool(void* to, const pool_byte* from, size_t size) {
    memcpy(to, from, size);
}

inline void move_in_pool(pool_byte* to, const pool_byte* from, size_t size) {
    memmove(to, from, size);
}

} // namespace tarnel
