#include "net/link/driver_memory.h"

namespace tarnel {
namespace {

// The receiver writes it at interrupt time.
volatile pool_byte& slot_state(int index) {
    return *slot_at(index);
}

} // namespace

const uint16_t driver_entry_flags = interrupt_flag;

far_pointer lend_to_driver(driver_buffer /*use*/, const void* bytes, native_uint /*size*/) {
    return far_pointer_to(bytes);
}

// The driver wrote straight into the caller's buffer.
void fetch_from_driver(driver_buffer /*use*/, void* /*bytes*/, native_uint /*size*/) {}

pool_byte* slot_view() {
    return first_segment_bytes();
}

bool slot_ready(int index) {
    return slot_state(index) == slot_filled;
}

void free_slot(int index) {
    slot_state(index) = slot_free;
}

} // namespace tarnel
