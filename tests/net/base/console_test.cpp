/*
 * Checks the console functions through the text that the scripted machine collects, and the fatal
 * stops through exit code, pause and driver handles.
 */
#include "net/base/console.h"

#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

using Console = Machine;

// con_outs() takes its text literally and returns the last character, sign-extended; con_outhex()
// shows the low byte alone, so 0x10A becomes 0A. The expected text is split because the b would
// otherwise count as a digit of the \xE9 escape.
TEST_F(Console, ErrorTextJoinsStandardOutputUnchanged) {
    printf("a");
    EXPECT_EQ(con_outs("%d\\n\xE9"), static_cast<signed char>(0xE9));
    EXPECT_EQ(con_fputc('b', stderr), 'b');
    EXPECT_EQ(con_printf("%s", "%s"), 2);
    con_outhex(0x10A);
    con_outhex(0xF0);
    EXPECT_EQ(world.console, "a%d\\n\xE9"
                             "b%s0AF0");
}

// The returned count is that of the characters written, not of the 5000 asked for.
TEST_F(Console, CutsALongText) {
    EXPECT_EQ(con_fprintf(stderr, "%s", std::string(5000, 'x').c_str()), 1023);
    EXPECT_EQ(world.console, std::string(1023, 'x'));
}

TEST_F(Console, LeavesOtherStreamsAlone) {
    char written[16] = {};
    FILE* stream = fmemopen(written, sizeof written, "w");
    con_fprintf(stream, "%d", 12);
    con_fputs("ab", stream);
    con_fputc('c', stream);
    fclose(stream);
    EXPECT_STREQ(written, "12abc");
    EXPECT_THAT(world.console, IsEmpty());
}

TEST_F(Console, FatalStopsExplainPauseAndReleaseTheDriver) {
    start_stack();
    const std::string word = real_mode ? "tarnel" : "tarnel32";
    const std::string name(70, 'n');
    // Long names lose their beginning: of 70 characters the first message keeps the last 40, the
    // second the last 60.
    EXPECT_EQ(exit_code_of([&] { out_of_memory(name.c_str(), name.c_str()); }), 111);
    EXPECT_EQ(world.console, word + ":  " + name.substr(30) + " " + name.substr(30) +
                                 ":  Out of memory.\n" + word + ":  breakout( ) called from:  " +
                                 name.substr(10) + "( ).  Program terminating . . .\n");
    EXPECT_THAT(world.pauses, ElementsAre(15));
    EXPECT_EQ(open_driver_handles(), 0U);
    // The exit code is the low byte: 0x129 becomes 0x29 = 41.
    EXPECT_EQ(exit_code_of([] { breakout_call("f", 0x129); }), 41);
}

} // namespace
} // namespace tarnel::test
