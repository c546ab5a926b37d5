// The stack's time base: the BIOS tick count, extended across midnight. Every time-out is an
// absolute deadline on that line.
#pragma once

#include "platform/machine.h"
#include "platform/program.h"

namespace tarnel {

using deadline = uint32_t;

// Where the count is read. The stack's start-up sets it.
extern far_pointer tick_source;

uint32_t tick_now(uint32_t add);
deadline deadline_ticks(native_uint ticks);
deadline deadline_seconds(native_uint seconds);
bool deadline_passed(deadline limit);

// For optional deadlines, where 0 stands for none.
deadline deadline_or_zero(native_uint seconds);
bool armed_and_passed(deadline limit);

} // namespace tarnel
