// INT 21h, for the rest of the DOS layer.
#pragma once

#include "platform/machine.h"

namespace tarnel::dos {

enum function : uint16_t {
    fn_keyboard_status = 0x0B00,
    fn_set_transfer_area = 0x1A00,
    fn_get_date = 0x2A00,
    fn_get_time = 0x2C00,
    fn_get_vector = 0x3500,
    fn_open_to_read = 0x3D00,
    fn_close = 0x3E00,
    fn_read = 0x3F00,
    fn_write = 0x4000,
    fn_exit = 0x4C00,
    fn_find_first = 0x4E00,
    fn_rename = 0x5600,
};

// The two objects go into DS:DX and ES:DI.
struct call {
    uint16_t ax;
    const void* at_dx = nullptr;
    uint16_t cx = 0;
    uint16_t bx = 0;
    const void* at_di = nullptr;
};

// Returns the registers as DOS left them.
real_registers system_call(const call& request);

inline bool failed(const real_registers& result) {
    return result.flags & carry_flag;
}

} // namespace tarnel::dos
