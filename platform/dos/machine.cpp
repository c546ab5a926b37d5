// platform/machine.h on the real thing.
#include "platform/dos/system_call.h"

extern "C" {
void cross_by_interrupt(uint32_t vector, tarnel::real_registers* registers);
void cross_by_call(tarnel::far_pointer routine, tarnel::real_registers* registers);
void copy_far(tarnel::far_pointer to, tarnel::far_pointer from, size_t size);
}

namespace tarnel {
namespace {

constexpr uint8_t dos_vector = 0x21;

uint16_t offset_of(const void* object) {
    return reinterpret_cast<uintptr_t>(object);
}

} // namespace

far_pointer far_pointer_to(const void* object) {
    uint16_t data_segment = 0;
    asm("mov %%ds, %0" : "=r"(data_segment));
    return make_far(data_segment, offset_of(object));
}

uint16_t first_segment() {
    uint16_t segment = 0;
    asm("mov %%fs, %0" : "=r"(segment));
    return segment;
}

// Offset 0 is an ordinary address in this address space.
pool_byte* first_segment_bytes() {
    return nullptr;
}

void far_read(void* to, far_pointer from, size_t size) {
    copy_far(far_pointer_to(to), from, size);
}

void far_write(far_pointer to, const void* from, size_t size) {
    copy_far(to, far_pointer_to(from), size);
}

void copy_from_pool(void* to, const pool_byte* from, size_t size) {
    far_read(to, make_far(first_segment(), reinterpret_cast<uintptr_t>(from)), size);
}

void move_in_pool(pool_byte* to, const pool_byte* from, size_t size) {
    if (to < from) {
        while (size-- > 0) *to++ = *from++;
    } else {
        while (size-- > 0) to[size] = from[size];
    }
}

void real_interrupt(uint8_t vector, real_registers& registers) {
    cross_by_interrupt(vector, &registers);
}

void real_call(far_pointer routine, real_registers& registers) {
    cross_by_call(routine, &registers);
}

far_pointer get_vector(uint8_t vector) {
    const real_registers result = dos::system_call({uint16_t(dos::fn_get_vector | vector)});
    return make_far(result.es, result.bx);
}

bool disable_interrupts() {
    uint16_t flags = 0;
    asm volatile("pushfw; popw %0; cli" : "=r"(flags) : : "memory");
    return flags & interrupt_flag;
}

void enable_interrupts() {
    asm volatile("sti" : : : "memory");
}

real_registers dos::system_call(const call& request) {
    real_registers registers{};
    registers.ax = request.ax;
    registers.bx = request.bx;
    registers.cx = request.cx;
    registers.dx = offset_of(request.at_dx);
    registers.di = offset_of(request.at_di);
    registers.ds = registers.es = far_pointer_to(nullptr).segment;
    real_interrupt(dos_vector, registers);
    return registers;
}

} // namespace tarnel
