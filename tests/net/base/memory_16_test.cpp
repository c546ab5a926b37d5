/*
 * Checks that the 16-bit allocator ends the program with code 111 when memory runs out or a size
 * overflows.
 */
#include "net/base/memory.h"

#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

using Memory = Machine;

TEST_F(Memory, ExhaustionAndOverflowStopTheProgram) {
    // 257 * 256 = 0x10100 does not fit 16 bits; cut to them, it would ask for 256 bytes.
    EXPECT_EQ(exit_code_of([] { capcalloc(257, 256); }), 111);
    EXPECT_THAT(world.console, HasSubstr("called from:  capmalloc( )"));
    const auto exhaust = [] {
        world.malloc_failures = 1;
        capmalloc(1);
    };
    EXPECT_EQ(exit_code_of(exhaust), 111);
}

} // namespace
} // namespace tarnel::test
