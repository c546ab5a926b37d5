// A packet driver for a wire: it answers the five functions that the stack uses, by registers and
// the carry flag, and hands frames to the real-mode receivers that were registered with it.
#pragma once

#include <map>

#include "platform/linux/pc.h"
#include "platform/linux/wire.h"

namespace tarnel::pc {

// Puts a handler that carries the packet driver signature on a vector.
void hook_driver_vector(uint8_t vector, interrupt_service serve);

class packet_driver {
public:
    explicit packet_driver(wire& network) : network(network) {}

    void serve(real_registers& registers);
    // Hands over the frames that have arrived; they wait while the receiver has no room.
    // Returns whether any was handed over.
    bool deliver();

    size_t open_handles() const {
        return handles.size();
    }

private:
    struct handle {
        frame type;
        far_pointer receiver;
    };

    uint8_t dispatch(real_registers& registers);
    uint8_t access_type(real_registers& registers);
    uint8_t get_address(real_registers& registers) const;
    const handle* handle_for(const frame& bytes) const;

    wire& network;
    std::map<uint16_t, handle> handles;
    uint16_t last_handle = 0;
};

} // namespace tarnel::pc
