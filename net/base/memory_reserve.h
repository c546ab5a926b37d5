// TARNEL32 only: the core of its global allocation operators. They hold a small block back and
// give it up to see the program through one exhausted heap.
#pragma once

#include <stddef.h>

namespace tarnel {

// Aborts rather than return null.
void* reserve_new(size_t size);
void reserve_delete(void* block);

void set_reserve(size_t size);
bool reserve_spent();
void arm_reserve();

} // namespace tarnel
