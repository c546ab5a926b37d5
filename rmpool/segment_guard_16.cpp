/*
 * Ends the program with exit code 3, after a pause for reading the message, if a record would run
 * past its segment.
 */
#include "rmpool/segment_guard.h"

#include <stdio.h>

#include "platform/dos.h"
#include "platform/program.h"

namespace tarnel {
namespace {

constexpr uint32_t segment_size = 0x10000;
constexpr int exit_segment_wrap = 3;

} // namespace

void segment_wrap_check(far_pointer record, uint16_t size) {
    // The sum is taken in 32 bits so that it cannot wrap itself: 0xFFF0 + 16 just fits, 0xFFF0 +
    // 17 does not.
    if (uint32_t{record.offset} + size <= segment_size) return;
    fputs("ERROR: user stack size error\n", stdout);
    dos::sleep(stop_pause_seconds);
    dos::exit(exit_segment_wrap);
}

} // namespace tarnel
