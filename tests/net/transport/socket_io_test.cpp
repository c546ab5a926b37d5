#include "tests/support/connection.h"

#include "net/transport/udp.h"

namespace tarnel::test {
namespace {

using SocketIo = Connection;

TEST_F(SocketIo, LineModeWaitsForALineEnd) {
    establish();
    sock_set_mode(s, MODE_LINE | MODE_SKIP_LF);
    arrive({ACK, 0, 0, text("\nabc")});
    arrive({ACK, 5, 0, text("held")});
    EXPECT_EQ(sock_dataready(s), 0);
    arrive({ACK, 4, 0, text("\r")});
    EXPECT_EQ(sock_dataready(s), 8);
    EXPECT_EQ(as_text(read(4)), "abc\r");
    EXPECT_EQ(sock_dataready(s), 0);
    arrive({FIN | ACK, 9, 0});
    EXPECT_EQ(sock_dataready(s), 4);
    EXPECT_EQ(as_text(read()), "held");
}

TEST_F(SocketIo, DataComeBeforeAnEndThatTheSamePollBrought) {
    establish();
    inject(from_peer({FIN | ACK, 0, 0, text("bye")}), 3);
    inject(from_peer({RST, 4}), 3);
    EXPECT_EQ(sock_wait_data(s, 5, nullptr, nullptr), wait_done);
    EXPECT_EQ(as_text(read()), "bye");
    EXPECT_EQ(sock_wait_data(s, 5, nullptr, nullptr), wait_gone);

    // The time-out is such an end too: the clock jumps past it between two polls.
    establish();
    inject(from_peer({ACK, 0, 0, text("late")}), 3);
    sock_set_yield(&s, [] { advance_clock(seconds(6)); });
    EXPECT_EQ(sock_wait_data(s, 5, nullptr, nullptr), wait_done);
    EXPECT_EQ(as_text(read()), "late");
}

TEST_F(SocketIo, WritingToAClosedConnectionWithUnreadDataGivesUp) {
    establish();
    arrive({FIN | ACK, 0, 0, text("421 bye")});
    arrive({ACK, 8, 1});
    EXPECT_EQ(sock_write_all(s, "text", 4), 0);
}

TEST_F(SocketIo, WithoutALimitTheTimersEndAnOpenWait) {
    open();
    EXPECT_EQ(sock_wait_open(s, 0, nullptr, nullptr), wait_failed);
    EXPECT_STREQ(sock_error_text(s), "Timeout, aborting");
}

TEST_F(SocketIo, TheCallersTestEndsAWaitAndTheIdleCallbackRunsMeanwhile) {
    static int passes;
    establish();
    sock_set_yield(&s, [] { ++passes; });
    const wait_test third_pass = [](stack_socket&) -> native_int { return passes == 3 ? 77 : 0; };
    native_int status = 0;
    EXPECT_EQ(sock_wait_closed(s, 0, third_pass, &status), 77);
    EXPECT_EQ(status, 77);
}

TEST_F(SocketIo, AUdpRecordHasNoOpenOrCloseToWaitFor) {
    start_stack();
    udp_socket datagrams{};
    udp_open_socket(datagrams, 0, host_ip, 9, nullptr);
    EXPECT_EQ(sock_wait_open(datagrams, 0, nullptr, nullptr), wait_done);
    EXPECT_EQ(sock_wait_closed(datagrams, 0, nullptr, nullptr), wait_gone);
}

TEST_F(SocketIo, ImpossibleCountsStopTheProgram) {
    establish();
    s.rdatalen = 2050;
    EXPECT_EQ(exit_code_of([&] { read(1); }), 41);
    EXPECT_THAT(world.console,
                HasSubstr("rdatalen=    2049  diff=       0  maxrdatalen=    2048  x=       1\n"));
}

} // namespace
} // namespace tarnel::test
