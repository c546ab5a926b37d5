#include "net/base/memory_reserve.h"

#include <stdlib.h>

#include "net/base/memory.h"

namespace tarnel {
namespace {

constexpr size_t reserve_size = 4096;

bool reserve_armed;
void* reserve_block;

} // namespace

void set_reserve(size_t size) {
    reserve_armed = true;
    free(reserve_block);
    reserve_block = size ? malloc(size) : nullptr;
}

bool reserve_spent() {
    return reserve_armed && !reserve_block;
}

[[gnu::constructor]] void arm_reserve() {
    if (!reserve_armed) set_reserve(reserve_size);
}

void* reserve_new(size_t size) {
    if (size == 0) size = 1;
    void* block = malloc(size);
    if (!block && !reserve_spent()) {
        set_reserve(0);
        block = malloc(size);
    }
    if (!block) memory_exhausted();
    return block;
}

void reserve_delete(void* block) {
    if (!block) return;
    free(block);
    if (reserve_spent()) set_reserve(reserve_size);
}

} // namespace tarnel

void* operator new(size_t size) {
    return tarnel::reserve_new(size);
}

void* operator new[](size_t size) {
    return tarnel::reserve_new(size);
}

void operator delete(void* block) noexcept {
    tarnel::reserve_delete(block);
}

void operator delete[](void* block) noexcept {
    tarnel::reserve_delete(block);
}
