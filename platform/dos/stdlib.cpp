// The heap, and numbers from text.
#include <errno.h>
#include <stdlib.h>

#include "platform/dos.h"

extern "C" char heap_start[], heap_end[];

namespace {

// Blocks lie back to back from heap_start on, each behind its head.
struct block_head {
    uint16_t size;
    bool in_use;
};

constexpr size_t granule = sizeof(block_head);

block_head* head_at(void* address) {
    return static_cast<block_head*>(address);
}

block_head* behind(block_head* block) {
    return block + 1 + block->size / granule;
}

// Freeing only clears a flag; neighbours are joined when the search comes by.
void join_free_neighbours(block_head* block) {
    while (behind(block) < head_at(heap_end) && !behind(block)->in_use) {
        block->size += granule + behind(block)->size;
    }
}

[[gnu::constructor(101)]] void start_heap() {
    *head_at(heap_start) = {static_cast<uint16_t>(heap_end - heap_start - granule), false};
}

} // namespace

int errno;

void* malloc(size_t size) {
    for (block_head* block = head_at(heap_start); block < head_at(heap_end);
         block = behind(block)) {
        if (block->in_use) continue;
        join_free_neighbours(block);
        if (block->size < size) continue;

        const uint16_t taken = (size + granule - 1) / granule * granule;
        const uint16_t rest = block->size - taken;
        *block = {taken, true};
        if (rest > 0) *behind(block) = {static_cast<uint16_t>(rest - granule), false};
        return block + 1;
    }
    return nullptr;
}

void free(void* block) {
    if (block) head_at(block)[-1].in_use = false;
}

size_t tarnel::dos::block_size(void* block) {
    return head_at(block)[-1].size;
}

long atol(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    unsigned long value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
    return static_cast<long>(negative ? 0 - value : value);
}

int atoi(const char* text) {
    return static_cast<int>(atol(text));
}
