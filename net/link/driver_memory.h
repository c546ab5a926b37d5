// The memory that the stack shares with the packet driver. TARNEL passes its own buffers and works
// on the pool in place; TARNEL32 copies everything to and from conventional memory.
#pragma once

#include "platform/program.h"
#include "rmpool/recv_pool.h"

namespace tarnel {

// The flags that a driver call starts with.
extern const uint16_t driver_entry_flags;

enum class driver_buffer : uint8_t { ip_type, arp_type, hw_addr, frame };

// A real-mode address at which the driver finds these bytes.
far_pointer lend_to_driver(driver_buffer use, const void* bytes, native_uint size);
// Brings back what the driver wrote there.
void fetch_from_driver(driver_buffer use, void* bytes, native_uint size);

// The stack's view of the slots: recv_pool itself, or recv_mirror.
pool_byte* slot_view();
// Whether a slot holds a frame that is not being reassembled. If so, the view shows it.
bool slot_ready(int index);
// Gives a slot back to the receiver.
void free_slot(int index);

inline pool_byte* slot_at(int index) {
    return slot_view() + index * sizeof(recv_slot);
}

} // namespace tarnel
