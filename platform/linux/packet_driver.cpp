/*
 * Answers packet driver calls made through registers and passes arrived frames to the program's
 * real-mode receivers. Callers enter at serve, which reports the outcome of dispatch in the carry
 * flag and DH. A successful access_type call stores a receiver under a new handle, and deliver
 * later matches the wire's queued frames against those handles. The receiver is called once to ask
 * for a buffer and once more when it is filled.
 */
#include "platform/linux/packet_driver.h"

#include <algorithm>

namespace tarnel::pc {
namespace {

enum function : uint8_t {
    fn_driver_info = 1,
    fn_access_type = 2,
    fn_release_type = 3,
    fn_send_pkt = 4,
    fn_get_address = 6,
};

enum error : uint8_t {
    no_error = 0,
    bad_handle = 1,
    no_class = 2,
    no_space = 9,
    bad_command = 11,
    cannot_send = 12,
};

constexpr size_t ethernet_type_offset = 12;
constexpr size_t ethernet_header_size = 14;
constexpr hardware_address broadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

template <typename Bytes>
bool holds_at(const frame& bytes, size_t offset, const Bytes& wanted) {
    // The bounds test comes first, so a short frame fails instead of being read past its end.
    // Empty wanted bytes match, so a handle registered with CX = 0 takes every type.
    return offset + wanted.size() <= bytes.size() &&
           std::equal(wanted.begin(), wanted.end(), bytes.data() + offset);
}

bool request_buffer(far_pointer receiver, uint16_t size, far_pointer& buffer) {
    // AX stays 0 from the initialiser, which marks this as the request for a buffer. The receiver
    // refuses by returning 0:0 in ES:DI.
    real_registers registers{};
    registers.cx = size;
    real_call(receiver, registers);
    buffer = make_far(registers.es, registers.di);
    return buffer.segment != 0 || buffer.offset != 0;
}

// Returns false when the frame should be offered again later.
bool offer(far_pointer receiver, const frame& bytes) {
    far_pointer buffer{};
    const auto size = static_cast<uint16_t>(std::min<size_t>(bytes.size(), UINT16_MAX));
    // A receiver that would take an empty frame is not full: it finds this one too long.
    if (!request_buffer(receiver, size, buffer)) return request_buffer(receiver, 0, buffer);

    far_write(buffer, bytes.data(), size);
    real_registers registers{};
    registers.ax = 1;
    registers.cx = size;
    set_ds_si(registers, buffer);
    real_call(receiver, registers);
    return true;
}

} // namespace

void hook_driver_vector(uint8_t vector, interrupt_service serve) {
    // The array holds 12 bytes with its closing zero, and the jump goes from offset 2 to 2 + 10 =
    // 12, just behind it.
    constexpr char head[] = "\xEB\x0A\x90PKT DRVR"; // a jump over the signature
    hook_vector(vector, head, sizeof head, serve);
}

void packet_driver::serve(real_registers& registers) {
    const uint8_t result = dispatch(registers);
    registers.flags &= ~carry_flag;
    if (result == no_error) return;
    registers.flags |= carry_flag;
    // Only DH carries the code; DL stays as the caller had it. With no_class, DX = 0x1234 becomes
    // 0x0234.
    registers.dx = make_word(result, low_byte(registers.dx));
}

uint8_t packet_driver::dispatch(real_registers& registers) {
    switch (high_byte(registers.ax)) {
    case fn_driver_info:
        registers.cx = make_word(static_cast<uint8_t>(network.kind), 0);
        return no_error;
    case fn_access_type: return access_type(registers);
    case fn_release_type: return handles.erase(registers.bx) ? no_error : bad_handle;
    case fn_send_pkt: {
        const uint8_t* bytes = memory_at(make_far(registers.ds, registers.si));
        return network.send(bytes, registers.cx) ? no_error : cannot_send;
    }
    case fn_get_address: return get_address(registers);
    default: return bad_command;
    }
}

uint8_t packet_driver::access_type(real_registers& registers) {
    if (low_byte(registers.ax) != static_cast<uint8_t>(network.kind)) return no_class;
    const uint8_t* type = memory_at(make_far(registers.ds, registers.si));
    registers.ax = ++last_handle;
    handles[last_handle] = {frame(type, type + registers.cx), make_far(registers.es, registers.di)};
    return no_error;
}

uint8_t packet_driver::get_address(real_registers& registers) const {
    if (!handles.count(registers.bx)) return bad_handle;
    if (registers.cx < network.address.size()) return no_space;
    registers.cx = network.address.size();
    far_write(make_far(registers.es, registers.di), network.address.data(), registers.cx);
    return no_error;
}

const packet_driver::handle* packet_driver::handle_for(const frame& bytes) const {
    const bool ethernet = network.kind == link_class::ethernet;
    if (bytes.size() < (ethernet ? ethernet_header_size : 1)) return nullptr;
    if (ethernet && !holds_at(bytes, 0, network.address) && !holds_at(bytes, 0, broadcast)) {
        return nullptr;
    }
    // Map order makes the lowest matching handle win. Outside Ethernet no type is compared, so the
    // first handle takes the frame.
    for (const auto& [number, entry] : handles) {
        if (!ethernet || holds_at(bytes, ethernet_type_offset, entry.type)) return &entry;
    }
    return nullptr;
}

bool packet_driver::deliver() {
    bool delivered = false;
    for (; !network.arrived.empty(); network.arrived.pop_front()) {
        const handle* taker = handle_for(network.arrived.front());
        // The loop's pop_front still runs after continue, so a frame that no handle wants is
        // dropped. The break below skips it, so a refused frame stays in front for the next call.
        if (!taker) continue;
        if (!offer(taker->receiver, network.arrived.front())) break;
        delivered = true;
    }
    return delivered;
}

} // namespace tarnel::pc
