// What the shared sources must know of DOS when they are compiled.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace tarnel {

constexpr size_t max_file_name = 12;
constexpr size_t max_path = 79;

// A byte of a received frame. The pool lies outside the data segment; pointers into this address
// space go through FS, which the DOS layer keeps on the program's first segment.
using pool_byte = __attribute__((address_space(257))) uint8_t;

void copy_from_pool(void* to, const pool_byte* from, size_t size);
void move_in_pool(pool_byte* to, const pool_byte* from, size_t size);

} // namespace tarnel
