#include "tests/support/connection.h"

namespace tarnel::test {
namespace {

using Record = Connection;

TEST_F(Record, ASmallReceiveBufferLimitsReceivingButNotSending) {
    establish();
    uint8_t buffer[16];
    EXPECT_EQ(sock_set_recv_buffer(s, buffer, -1), 0);
    EXPECT_EQ(sock_set_recv_buffer(s, buffer, sizeof buffer), 16);
    write(100);
    arrive_data(0, 50, ACK, 100);
    EXPECT_EQ(read(), pattern(16));
    EXPECT_EQ(network.sent.back().tcp.window, 16);
    EXPECT_EQ(sock_set_recv_buffer(s, nullptr, 16), 2048);
}

} // namespace
} // namespace tarnel::test
