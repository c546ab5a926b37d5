// The PC behind platform/machine.h on Linux: a megabyte of conventional memory, and an emulated
// processor that runs the program's real-mode image in it.
#pragma once

#include "platform/machine.h"

namespace tarnel::pc {

constexpr uint16_t default_load_segment = 0x1234;

// Clears memory, loads the real-mode image and runs its loader, if it has one. This has happened
// once when main starts.
void boot(uint16_t load_segment);

// Where a real-mode address lies in this process.
uint8_t* memory_at(far_pointer address);

// Makes a vector resident code: its handler starts with these bytes, and a call lands in serve.
using interrupt_service = void (*)(real_registers&);
void hook_vector(uint8_t vector, const void* head, size_t head_size, interrupt_service serve);

void set_tick_count(uint32_t ticks);

// Gives the hardware its turn, unless interrupts are disabled.
void interrupt_time();

// That turn: advance the tick count, hand over frames. Whatever the PC is linked with defines it.
void run_hardware();

} // namespace tarnel::pc
