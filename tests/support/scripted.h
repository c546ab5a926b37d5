// The scripted platform: a virtual clock, pauses that take no time, files in memory, and a packet
// driver that records and injects frames. Frames still pass through the real receiver.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/packet_driver.h"

namespace tarnel::test {

using bytes = std::vector<uint8_t>;

constexpr pc::hardware_address own_hw = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};

// Thrown when the program ends itself, after its exit handlers have run.
struct program_exit {
    int code;
};

struct scripted_world {
    // The clock moves when a test advances it, and when the program spins with nothing to do.
    uint32_t ticks = 0x12345;
    uint32_t ticks_per_idle_step = 1;
    std::string console;
    std::vector<unsigned> pauses;

    std::string program_path = "C:\\BIN\\TARNEL.EXE";
    std::map<std::string, std::string> files;      // by upper-case path, without a leading ".\"
    std::map<std::string, size_t> unreadable_from; // a read beyond this offset fails
    int open_files = 0;

    int malloc_failures = 0; // so many of the next calls fail

    std::vector<real_registers> driver_calls;
    // Sees each driver call first; returning true makes it fail with the registers as they are.
    std::function<bool(real_registers&)> driver_refuses;
    std::function<void(const bytes&)> on_frame_sent;
};

extern scripted_world world;

// Starts afresh: the system's variables as in its program file, an empty world, and a driver of
// this class on this vector (none for 0).
void power_on(pc::link_class kind = pc::link_class::ethernet, uint8_t vector = 0x60);
void install_driver(uint8_t vector);
size_t open_driver_handles();
bool link_is_slip();

// The frame reaches the receiver after delay ticks, or as soon as there is room.
void inject_frame(const bytes& frame, uint32_t delay = 0);
void advance_clock(uint32_t ticks);

void run_exit_handlers();
// The code with which action ends the program, or -1 when it returns.
int exit_code_of(const std::function<void()>& action);

// Whether the console is also shown, which helps when a test fails.
extern bool show_console;

// Stops the test program when the scripted world itself sees something wrong.
void insist(bool condition, const char* what);

} // namespace tarnel::test
