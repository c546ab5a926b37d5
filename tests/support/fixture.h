// What every test on the scripted platform starts from.
#pragma once

#include <gmock/gmock.h>

#include "platform/program.h"
#include "tests/support/network.h"

namespace tarnel::test {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// A machine with an Ethernet driver, on which nothing has run yet.
struct Machine : ::testing::Test {
    Machine() {
        plug_in();
    }
};

// Matches a time that may be off by a few ticks of the timers' grain.
inline auto about(uint32_t ticks, uint32_t slack = 4) {
    return ::testing::AllOf(::testing::Ge(ticks), ::testing::Le(ticks + slack));
}

inline uint32_t ticks_taken(const std::function<void()>& action) {
    const uint32_t start = world.ticks;
    action();
    return world.ticks - start;
}

// For calls that write into their text.
inline char* writable(std::string&& temporary) {
    return temporary.data();
}

} // namespace tarnel::test
