// What the packet driver is plugged into: libslirp's user-mode network, a TAP or a TUN device.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tarnel::pc {

using frame = std::vector<uint8_t>;
using hardware_address = std::array<uint8_t, 6>;

enum class link_class : uint8_t { ethernet = 1, slip = 6 };

class wire {
public:
    virtual ~wire() = default;

    virtual bool send(const uint8_t* bytes, size_t size) = 0;
    // Adds what has come in to arrived, waiting up to timeout_ms for it.
    virtual void receive(int timeout_ms) = 0;

    link_class kind = link_class::ethernet;
    hardware_address address{};
    std::deque<frame> arrived;
};

// These return null, and say why in reason, when the network cannot be had.
std::unique_ptr<wire> open_user_network(std::string& reason);
std::unique_ptr<wire> open_device(link_class kind, const std::string& name, std::string& reason);

} // namespace tarnel::pc
