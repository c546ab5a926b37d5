/*
 * Checks how deadlines are computed and compared on a scripted BIOS tick counter, and that reading
 * it keeps the interrupt state.
 */
#include "net/base/clock.h"

#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

struct Clock : Machine {
    Clock() {
        tick_source = bios_tick_count;
    }
};

// A second has about 18.2 ticks. The fraction counts, as 31 * 18 would be just 558.
TEST_F(Clock, SecondsBecomeTicks) {
    const std::pair<native_uint, uint32_t> cases[] = {{0, 0}, {1, 18}, {31, 564}, {65535, 1192941}};
    for (const auto& [count, ticks] : cases)
        EXPECT_EQ(deadline_seconds(count), world.ticks + ticks);
    EXPECT_EQ(deadline_or_zero(0), 0U);
}

// The limit lies beyond the day's last tick. It has not passed at the tick itself, only at the one
// after.
TEST_F(Clock, ADeadlinePassesOnTimeAcrossMidnight) {
    world.ticks = ticks_per_day - 5;
    const deadline limit = deadline_ticks(10);
    EXPECT_EQ(limit, ticks_per_day + 5);
    advance_clock(10);
    EXPECT_FALSE(deadline_passed(limit));
    advance_clock(1);
    EXPECT_TRUE(deadline_passed(limit));
}

// disable_interrupts() tells whether they were on, so the second call shows that tick_now() left
// them off.
TEST_F(Clock, LeavesInterruptsAsItFoundThem) {
    tick_now(0);
    EXPECT_TRUE(disable_interrupts());
    tick_now(0);
    EXPECT_FALSE(disable_interrupts());
}

} // namespace
} // namespace tarnel::test
