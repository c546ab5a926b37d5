/*
 * Pins the exact boundary at which a record no longer fits in its segment.
 */
#include "rmpool/segment_guard.h"

#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

using SegmentGuard = Machine;

TEST_F(SegmentGuard, StopsOnlyForARecordThatCrossesTheEnd) {
    // 0xF000 + 4096 is 0x10000, which just reaches the end and passes; one byte more stops the
    // program.
    EXPECT_EQ(exit_code_of([] { segment_wrap_check(make_far(1, 0xF000), 4096); }), -1);
    EXPECT_EQ(exit_code_of([] { segment_wrap_check(make_far(1, 0), 0xFFFF); }), -1);
    EXPECT_EQ(exit_code_of([] { segment_wrap_check(make_far(1, 0xF001), 4096); }), 3);
    EXPECT_EQ(world.console, "ERROR: user stack size error\n");
    EXPECT_THAT(world.pauses, ElementsAre(15));
}

} // namespace
} // namespace tarnel::test
