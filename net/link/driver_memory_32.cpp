#include "net/link/driver_memory.h"

#include "net/base/console.h"

namespace tarnel {
namespace {

// By driver_buffer, counted from the end of the transfer buffer: the extender keeps that memory
// for the program but does not use it.
constexpr uint16_t scratch_offsets[] = {0x800, 0x802, 0x804, 0x810};
constexpr native_uint scratch_frame_size = 4096;

recv_slot recv_mirror[pool_slots];

far_pointer scratch_address(driver_buffer use) {
    const transfer_buffer buffer = extender_transfer_buffer();
    return make_far(buffer.linear_address >> 4,
                    buffer.size + scratch_offsets[static_cast<int>(use)]);
}

far_pointer pool_slot(int index) {
    return make_far(recv_segment(), index * sizeof(recv_slot));
}

} // namespace

// A driver that leaves the carry alone then counts as failing.
const uint16_t driver_entry_flags = interrupt_flag | carry_flag;

far_pointer lend_to_driver(driver_buffer use, const void* bytes, native_uint size) {
    if (size > scratch_frame_size) breakout("pkt_send", breakout_frame_size);
    far_write(scratch_address(use), bytes, size);
    return scratch_address(use);
}

void fetch_from_driver(driver_buffer use, void* bytes, native_uint size) {
    far_read(bytes, scratch_address(use), size);
}

pool_byte* slot_view() {
    return reinterpret_cast<pool_byte*>(recv_mirror);
}

bool slot_ready(int index) {
    uint8_t state = slot_free;
    far_read(&state, pool_slot(index), sizeof state);
    if (state == slot_filled) {
        far_read(&recv_mirror[index], pool_slot(index), sizeof(recv_slot));
        far_write(pool_slot(index), &slot_held, sizeof slot_held);
    }
    return state != slot_free && recv_mirror[index].state == slot_filled;
}

void free_slot(int index) {
    far_write(pool_slot(index), &slot_free, sizeof slot_free);
}

} // namespace tarnel
