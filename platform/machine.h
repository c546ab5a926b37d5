// The real-mode machine: conventional memory, vectors, interrupts and calls.
// TARNEL reaches it directly; for TARNEL32 each routine is the DPMI function named beside it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "target.h"

namespace tarnel {

struct far_pointer {
    uint16_t offset;
    uint16_t segment;
};

constexpr far_pointer make_far(uint16_t segment, uint16_t offset) {
    return {offset, segment};
}

constexpr far_pointer operator+(far_pointer base, uint16_t distance) {
    return make_far(base.segment, base.offset + distance);
}

// The DOS layer's assembly relies on this order.
struct real_registers {
    uint16_t ax, bx, cx, dx, si, di, ds, es, flags;
};

constexpr uint16_t carry_flag = 0x0001;
constexpr uint16_t interrupt_flag = 0x0200;

constexpr uint8_t low_byte(uint16_t word) {
    return word & 0xFF;
}

constexpr uint8_t high_byte(uint16_t word) {
    return word >> 8;
}

constexpr uint16_t make_word(uint8_t high, uint8_t low) {
    return high << 8 | low;
}

inline void set_ds_si(real_registers& registers, far_pointer address) {
    registers.ds = address.segment;
    registers.si = address.offset;
}

inline void set_es_di(real_registers& registers, far_pointer address) {
    registers.es = address.segment;
    registers.di = address.offset;
}

constexpr far_pointer bios_tick_count = make_far(0x0040, 0x006C);
constexpr uint32_t ticks_per_day = 0x1800B0;

void far_read(void* to, far_pointer from, size_t size);
void far_write(far_pointer to, const void* from, size_t size);

far_pointer get_vector(uint8_t vector);                         // DPMI 0x0200
void real_interrupt(uint8_t vector, real_registers& registers); // DPMI 0x0300
bool disable_interrupts();                                      // DPMI 0x0900; true if they were on
void enable_interrupts();                                       // DPMI 0x0901

// TARNEL only: its own objects and its first segment have real-mode addresses.
far_pointer far_pointer_to(const void* object);
void real_call(far_pointer routine, real_registers& registers);
uint16_t first_segment();
pool_byte* first_segment_bytes();

// TARNEL32 only: the conventional memory that the DOS extender keeps for the program.
struct transfer_buffer {
    uint32_t linear_address;
    uint16_t size;
};
transfer_buffer extender_transfer_buffer();

} // namespace tarnel
