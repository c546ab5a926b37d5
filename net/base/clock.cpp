#include "net/base/clock.h"

namespace tarnel {
namespace {

uint32_t midnight_ticks;
uint8_t last_tick_high;

} // namespace

far_pointer tick_source;

uint32_t tick_now(uint32_t add) {
    const bool were_enabled = disable_interrupts();
    uint32_t count = 0;
    far_read(&count, tick_source, sizeof count);
    // The BIOS midnight flag belongs to DOS, which needs it to advance the date.
    const uint8_t high = count >> 16 & 0xFF;
    if (high < last_tick_high) midnight_ticks += ticks_per_day;
    last_tick_high = high;
    if (were_enabled) enable_interrupts();
    return add + count + midnight_ticks;
}

deadline deadline_ticks(native_uint ticks) {
    return tick_now(ticks);
}

deadline deadline_seconds(native_uint seconds) {
    return tick_now(uint32_t{seconds} * 1165 / 64); // 18.2 ticks a second
}

bool deadline_passed(deadline limit) {
    return limit < tick_now(0);
}

deadline deadline_or_zero(native_uint seconds) {
    return seconds ? deadline_seconds(seconds) : 0;
}

bool armed_and_passed(deadline limit) {
    return limit != 0 && deadline_passed(limit);
}

} // namespace tarnel
