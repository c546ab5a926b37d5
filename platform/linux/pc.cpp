/*
 * Emulates the real-mode side of a PC with one array as memory and one x86emu processor, all in
 * globals, so a process has a single machine. A constructor creates the processor and boots before
 * main; boot loads the image and, unless the build is real-mode, runs its loader. Later real_call
 * enters emulated code through execute, while real_interrupt calls a hooked native service
 * directly. The hardware gets its turns from interrupt_time, which get_vector and
 * disable_interrupts call first.
 */
#include "platform/linux/pc.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <x86emu.h>

#include "platform/program.h"

// The real-mode part of the program file. The linker supplies it, as the EXE file does under DOS.
extern "C" const uint8_t real_mode_image[], real_mode_image_end[], real_mode_entry[];

namespace tarnel {
namespace {

constexpr uint32_t memory_size = 0x100000;
constexpr uint16_t prefix_paragraphs = 0x10;
constexpr uint8_t halt_instruction = 0xF4;
constexpr uint64_t max_instructions = 10'000;

constexpr uint16_t stub_entry_offset = 0x54;
constexpr uint16_t transfer_buffer_size = 0x4000;

// The layer's own places, above any program.
constexpr far_pointer return_trap = make_far(0xC000, 0);
constexpr far_pointer stack_top = make_far(0xC000, 0x1000);
constexpr uint16_t first_handler_segment = 0xD000;

// TARNEL's data lives outside the megabyte. Each of these segments is a window on the paragraph
// of one object; a driver call needs two at most, so they are reused in turn.
constexpr uint16_t first_window_segment = 0xE000;
// A window stays valid for seven more far_pointer_to calls; the eighth reuses it. Only memory_at
// knows the windows: emulated code that addresses these segments sees the plain memory array.
std::array<uint8_t*, 8> windows;
size_t next_window;

std::array<uint8_t, memory_size> memory;
std::array<pc::interrupt_service, 256> services;
x86emu_t* cpu;
uint16_t image_segment;
uint16_t stub_segment;
bool interrupts_enabled;

[[noreturn]] void machine_check(const char* reason) {
    std::fprintf(stderr, "Real-mode fault: %s.\n", reason);
    std::abort();
}

constexpr uint32_t linear(far_pointer address) {
    // Addresses wrap at one megabyte: FFFF:0010 gives 0xFFFF0 + 0x10 = 0x100000, which becomes 0.
    return (address.segment * 16U + address.offset) % memory_size;
}

constexpr far_pointer vector_entry(uint8_t vector) {
    return make_far(0, vector * sizeof(far_pointer));
}

unsigned access_memory(x86emu_t* /*cpu*/, u32 address, u32* value, unsigned type) {
    // The low byte of type is the width, the rest the kind of access. Bytes go lowest first, so
    // the word 0x1234 is stored as 0x34, 0x12, and each byte's address wraps by itself.
    const unsigned width = type & 0xFF;
    const unsigned size = width == X86EMU_MEMIO_32 ? 4 : width == X86EMU_MEMIO_16 ? 2 : 1;
    const bool writing = type - width == X86EMU_MEMIO_W;
    if (!writing) *value = 0;
    for (unsigned i = 0; i < size; ++i) {
        uint8_t& byte = memory[(address + i) % memory_size];
        if (writing) {
            byte = *value >> 8 * i;
        } else {
            *value |= u32{byte} << 8 * i;
        }
    }
    return 0;
}

// Runs from start until the processor halts at stop. A far return leads to return_trap.
void execute(far_pointer start, far_pointer stop, real_registers& registers) {
    x86emu_regs_t& x86 = cpu->x86;
    // The return address takes the top four bytes of the stack, so SP starts at 0x0FFC and a
    // routine's far return pops it.
    const far_pointer stack = make_far(stack_top.segment, stack_top.offset - sizeof return_trap);
    far_write(stack, &return_trap, sizeof return_trap);
    memory[linear(stop)] = halt_instruction;

    x86emu_set_seg_register(cpu, x86.R_CS_SEL, start.segment);
    x86emu_set_seg_register(cpu, x86.R_SS_SEL, stack.segment);
    x86emu_set_seg_register(cpu, x86.R_DS_SEL, registers.ds);
    x86emu_set_seg_register(cpu, x86.R_ES_SEL, registers.es);
    x86.R_EIP = start.offset;
    x86.R_ESP = stack.offset;
    x86.R_EAX = registers.ax;
    x86.R_EBX = registers.bx;
    x86.R_ECX = registers.cx;
    x86.R_EDX = registers.dx;
    x86.R_ESI = registers.si;
    x86.R_EDI = registers.di;
    x86.R_EFLG = registers.flags | F_ALWAYS_ON;

    // R_TSC runs on from call to call, so the limit is counted from its present value.
    cpu->max_instr = x86.R_TSC + max_instructions;
    x86emu_run(cpu, X86EMU_RUN_MAX_INSTR);
    // The halt is one byte long, so a proper stop leaves IP just behind it. Code that halts
    // elsewhere or uses up its instructions fails here.
    if (x86.R_CS != stop.segment || x86.R_IP != stop.offset + 1) machine_check("code ran astray");

    const uint16_t flags = x86.R_FLG & F_MSK;
    registers = {x86.R_AX, x86.R_BX, x86.R_CX, x86.R_DX, x86.R_SI,
                 x86.R_DI, x86.R_DS, x86.R_ES, flags};
}

// Stands in for the DOS extender's stub, which follows the loader in the program file.
[[maybe_unused]] void run_loader(size_t loader_size, size_t entry) {
    const uint16_t prefix = image_segment - prefix_paragraphs;
    real_registers registers{};
    registers.ds = registers.es = prefix;
    // The loader is taken to fill whole paragraphs: 0x200 bytes at segment 0x1234 put the stub at
    // 0x1254. Execute plants its halt on the stub's entry, so the loader runs but the stub does
    // not.
    stub_segment = image_segment + loader_size / 16;
    execute(make_far(image_segment, entry), make_far(stub_segment, stub_entry_offset), registers);
    if (registers.ds != prefix || registers.es != prefix) machine_check("the prefix was lost");
}

[[gnu::constructor]] void power_on() {
    cpu = x86emu_new(X86EMU_PERM_RWX, 0);
    x86emu_set_memio_handler(cpu, access_memory);
    pc::boot(pc::default_load_segment);
}

} // namespace

void pc::boot(uint16_t load_segment) {
    memset(memory.data(), 0, memory.size());
    // Vectors and services are cleared together; hooks made before a boot have to be made again
    // after it.
    services = {};
    interrupts_enabled = true;
    image_segment = load_segment;

    const size_t image_size = real_mode_image_end - real_mode_image;
    far_write(make_far(load_segment, 0), real_mode_image, image_size);
    if constexpr (!real_mode) run_loader(image_size, real_mode_entry - real_mode_image);
}

uint8_t* pc::memory_at(far_pointer address) {
    // A segment below the first window wraps to a huge unsigned number, so one comparison checks
    // both ends.
    const size_t window = address.segment - first_window_segment;
    if (window < windows.size()) return windows[window] + address.offset;
    return &memory[linear(address)];
}

void pc::hook_vector(uint8_t vector, const void* head, size_t head_size, interrupt_service serve) {
    // Handlers lie one paragraph apart, vector 0x60 at D060:0000, so a head of more than 16 bytes
    // would run into the next vector's place.
    const far_pointer handler = make_far(first_handler_segment + vector, 0);
    far_write(handler, head, head_size);
    far_write(vector_entry(vector), &handler, sizeof handler);
    services[vector] = serve;
}

void pc::set_tick_count(uint32_t ticks) {
    far_write(bios_tick_count, &ticks, sizeof ticks);
}

void pc::interrupt_time() {
    if (!interrupts_enabled) return;
    // Clearing the flag also keeps turns from nesting: a call that comes back here during
    // run_hardware returns at once.
    interrupts_enabled = false;
    run_hardware();
    interrupts_enabled = true;
}

void far_read(void* to, far_pointer from, size_t size) {
    memcpy(to, pc::memory_at(from), size);
}

void far_write(far_pointer to, const void* from, size_t size) {
    memcpy(pc::memory_at(to), from, size);
}

far_pointer get_vector(uint8_t vector) {
    // The first turn may be what hooks the packet driver's vector, so it has to come before the
    // table is read.
    pc::interrupt_time();
    far_pointer handler{};
    far_read(&handler, vector_entry(vector), sizeof handler);
    return handler;
}

void real_interrupt(uint8_t vector, real_registers& registers) {
    // A vector without a service leaves the registers, carry flag included, as they were.
    if (services[vector]) services[vector](registers);
}

bool disable_interrupts() {
    // The turn must come before the flag is cleared, or interrupt_time would do nothing.
    pc::interrupt_time();
    const bool were_enabled = interrupts_enabled;
    interrupts_enabled = false;
    return were_enabled;
}

void enable_interrupts() {
    interrupts_enabled = true;
}

far_pointer far_pointer_to(const void* object) {
    const uint16_t offset = reinterpret_cast<uintptr_t>(object) % 16;
    next_window = (next_window + 1) % windows.size();
    // The window starts at the paragraph below the object: an address ending in 0x38 gives a base
    // ending in 0x30 and offset 8. Nothing is copied, so writes reach the object itself.
    windows[next_window] = static_cast<uint8_t*>(const_cast<void*>(object)) - offset;
    return make_far(first_window_segment + next_window, offset);
}

void real_call(far_pointer routine, real_registers& registers) {
    execute(routine, return_trap, registers);
}

uint16_t first_segment() {
    return image_segment;
}

pool_byte* first_segment_bytes() {
    return pc::memory_at(make_far(image_segment, 0));
}

transfer_buffer extender_transfer_buffer() {
    // The buffer begins at the stub's own segment and is given as a linear address, not as segment
    // and offset.
    return {linear(make_far(stub_segment, 0)), transfer_buffer_size};
}

} // namespace tarnel
