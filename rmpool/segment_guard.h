// TARNEL only. Offsets wrap at 64 KB without touching the segment, so a record that crossed the
// end of its segment would overwrite the segment's start.
#pragma once

#include "platform/machine.h"

namespace tarnel {

// Ends the program unless the record lies wholly inside its segment.
void segment_wrap_check(far_pointer record, uint16_t size);

} // namespace tarnel
