/*
 * Checks the 32-bit allocator's reserve, which covers one failed allocation and is taken again at
 * a later capfree(), and the abort when it cannot help.
 */
#include "net/base/memory.h"

#include "net/base/memory_reserve.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

using Memory = Machine;

void* allocate_after_failures(int failures) {
    world.malloc_failures = failures;
    return capmalloc(1);
}

TEST_F(Memory, TheReserveAbsorbsOneExhaustionAndIsTakenAgain) {
    const bool spent_at_start = reserve_spent();
    void* block = allocate_after_failures(1);
    // Freeing a null pointer must not refill the reserve; freeing the real block does.
    capfree(nullptr);
    const bool spent_after_failure = reserve_spent();
    capfree(block);
    EXPECT_FALSE(reserve_spent());
    EXPECT_FALSE(spent_at_start);
    EXPECT_TRUE(spent_after_failure);
}

TEST_F(Memory, WhatTheReserveCannotCoverAborts) {
    const ::testing::KilledBySignal aborted(SIGABRT);
    // First the retry fails too, then the reserve is already spent, and last 0x10001 * 0x10000
    // needs 33 bits.
    EXPECT_EXIT(allocate_after_failures(2), aborted, "");
    EXPECT_EXIT((allocate_after_failures(1), allocate_after_failures(1)), aborted, "");
    EXPECT_EXIT(capcalloc(0x10001, 0x10000), aborted, "");
}

} // namespace
} // namespace tarnel::test
