// The stack's heap. No routine here returns null: running out of memory ends the program, through
// breakout in TARNEL and through abort in TARNEL32.
#pragma once

#include "platform/program.h"

namespace tarnel {

void* capmalloc(native_uint size);
void capfree(void* block);
void* capcalloc(native_uint count, native_uint size);
void* caprealloc(void* block, native_uint size);

// For a request so large that its size cannot even be written down.
[[noreturn]] void memory_exhausted();

} // namespace tarnel
