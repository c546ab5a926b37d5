// The receive pool as C++ sees it. The receiver lends only free slots and marks them filled; only
// the stack frees them again, so neither side needs a lock.
#pragma once

#include "platform/machine.h"
#include "rmpool/layout.h"

namespace tarnel {

constexpr uint8_t slot_free = RECV_SLOT_FREE;
constexpr uint8_t slot_filled = RECV_SLOT_FILLED;
constexpr uint8_t slot_held = RECV_SLOT_HELD;

constexpr int pool_slots = RECV_SLOT_COUNT;
constexpr int slot_head_size = RECV_SLOT_HEAD;
constexpr int slot_data_size = RECV_DATA_SIZE;

struct recv_slot {
    uint8_t state;
    uint8_t reserved;
    uint8_t data[slot_data_size];
};

static_assert(offsetof(recv_slot, data) == slot_head_size);
static_assert(pool_slots * sizeof(recv_slot) == RECV_GEOMETRY_OFFSET);

// The segment of the real-mode block, whose first bytes are the pool.
uint16_t recv_segment();

inline far_pointer recv_upcall() {
    return make_far(recv_segment(), RECV_UPCALL_OFFSET);
}

// TARNEL only: TARNEL32's loader has made this call before the program starts.
void recv_pool_setup(uint16_t offset, uint16_t segment, uint16_t slot_count, uint16_t data_size);

} // namespace tarnel
