// Linked into a copy of TARNEL.EXE: paints the stack at the start, and at the end tells how much
// of the paint is gone.
#include <stdio.h>

#include "platform/dos.h"

extern "C" volatile char heap_end[], stack_top[];

namespace {

constexpr char paint = 0x5A;
constexpr int in_use_at_start = 256;

void report() {
    const volatile char* lowest = heap_end;
    while (*lowest == paint) ++lowest;
    printf("stack used %d of %d\n", stack_top - lowest, stack_top - heap_end);
}

[[gnu::constructor]] void paint_stack() {
    for (volatile char* at = heap_end; at < stack_top - in_use_at_start; ++at) *at = paint;
    tarnel::dos::atexit(report);
}

} // namespace
