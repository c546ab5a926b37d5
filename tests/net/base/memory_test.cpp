/*
 * Checks allocation, the string functions that manage a heap variable, and the splitting of a line
 * into fields.
 */
#include "net/base/memory.h"

#include "net/base/strings.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

using Memory = Machine;

// Growing and shrinking must both keep the contents as far as the smaller size reaches.
TEST_F(Memory, BlocksAreClearedGrownAndShrunk) {
    auto* block = static_cast<uint8_t*>(capcalloc(25, 4));
    EXPECT_EQ(bytes(block, block + 100), bytes(100));
    memcpy(block, pattern(100).data(), 100);
    block = static_cast<uint8_t*>(caprealloc(block, 500));
    EXPECT_EQ(bytes(block, block + 100), pattern(100));
    block = static_cast<uint8_t*>(caprealloc(block, 40));
    EXPECT_EQ(bytes(block, block + 40), pattern(40));

    // The scripted malloc refuses a size of 0, so each of these must have asked for a byte.
    for (void* tiny : {caprealloc(block, 0), capcalloc(0, 8), caprealloc(nullptr, 0)}) {
        *static_cast<volatile char*>(tiny) = 1;
        capfree(tiny);
    }
}

TEST_F(Memory, StringsAreCopiedAndJoined) {
    char* variable = nullptr;
    // Joining an empty text to a null variable leaves it null.
    EXPECT_EQ(HTSACat(&variable, ""), nullptr);
    HTSACat(&variable, "ab");
    EXPECT_STREQ(HTSACat(&variable, "cd"), "abcd");
    // The source lies inside the block that is being replaced, so it must be copied before that
    // block is released.
    EXPECT_STREQ(HTSACopy(&variable, variable + 1), "bcd");
    // Copying a variable onto itself, or into no variable at all, stops the program with code 88.
    EXPECT_EQ(exit_code_of([&] { HTSACopy(&variable, variable); }), 88);
    EXPECT_EQ(exit_code_of([] { HTSACopy(nullptr, "x"); }), 88);
    EXPECT_EQ(HTSACopy(&variable, nullptr), nullptr);
}

// A closing quote ends a field even without a blank behind it. A backslash keeps a quote from
// closing and stays in the text, and an open quote runs to the end of the line.
TEST(Fields, AreSplitAtBlanksAndQuotes) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {" \t\r\n", {}},
        {"one\ttwo\xE9 ", {"one", "two\xE9"}},
        {R"("a b"c "" "d\" e" "open \)", {"a b", "c", "", R"(d\" e)", R"(open \)"}},
    };
    // The line is taken by value because next_field() works on a writable buffer.
    for (auto [line, expected] : cases) {
        std::vector<std::string> fields;
        char* cursor = line.data();
        while (const char* field = next_field(&cursor)) fields.emplace_back(field);
        EXPECT_EQ(fields, expected);
    }
}

} // namespace
} // namespace tarnel::test
