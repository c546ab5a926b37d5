#include "net/link/packet_driver.h"

#include "net/link/link.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

using Driver = Machine;

constexpr int driver_info = 1, access_type = 2, release_type = 3, send_pkt = 4, get_address = 6;

// Makes the calls of one function fail from the first-th to the last-th, with error 9.
void refuse(int function, int first = 1, int last = INT_MAX) {
    world.driver_refuses = [=, calls = 0](real_registers& registers) mutable {
        if (high_byte(registers.ax) != function || ++calls < first || calls > last) return false;
        registers.dx = 0x0900;
        return true;
    };
}

TEST_F(Driver, IsSoughtFromVector60To80) {
    for (const auto& [vector, found] : {std::pair{0x5F, false}, {0x80, true}, {0x81, false}}) {
        power_on(pc::link_class::ethernet, vector);
        EXPECT_EQ(link_init() == 0, found) << vector;
        EXPECT_EQ(world.console, found ? "" : "NO PACKET DRIVER FOUND.\n");
    }
}

TEST_F(Driver, TheLowestVectorWins) {
    pc::hook_driver_vector(0x65, [](real_registers&) { ADD_FAILURE(); });
    ASSERT_EQ(link_init(), 0);
    EXPECT_EQ(bytes(my_hw_addr.bytes, my_hw_addr.bytes + 6), own_hw_bytes());
    EXPECT_EQ(open_driver_handles(), 2U);
    EXPECT_EQ(world.driver_calls[0].flags & carry_flag, real_mode ? 0 : carry_flag);
}

TEST_F(Driver, AFailedStartSaysWhyAndKeepsNoHandle) {
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { power_on(pc::link_class{11}); },
         "ERROR: only Ethernet or SLIP packet drivers allowed.\n"},
        {[] { refuse(driver_info); }, "ERROR initializing packet driver.\n"},
        {[] { refuse(access_type, 1); }, "ERROR # 0x09 accessing packet driver.\n"},
        {[] { refuse(access_type, 2); }, "ERROR # 0x09 accessing packet driver.\n"},
        {[] { refuse(get_address); }, "ERROR reading ethernet address.\n"},
    };
    for (const auto& [arrange, message] : cases) {
        power_on();
        arrange();
        EXPECT_EQ(link_init(), 1);
        EXPECT_EQ(world.console, message);
        EXPECT_EQ(open_driver_handles(), 0U) << message;
    }
}

TEST_F(Driver, OneThatHidesItsClassButAcceptsBothRunsAsSlip) {
    power_on(pc::link_class::slip);
    world.driver_refuses = [](real_registers& registers) {
        if (high_byte(registers.ax) != access_type) return high_byte(registers.ax) == driver_info;
        registers.ax = make_word(access_type, class_slip);
        return registers.bx < 127;
    };
    ASSERT_EQ(link_init(), 0);
    EXPECT_EQ(pkt_class, class_slip);
    EXPECT_EQ(link_header_len, 0);
    EXPECT_EQ(open_driver_handles(), 1U);
}

TEST_F(Driver, ReleaseFailuresAreReportedOneByOne) {
    link_init();
    refuse(release_type);
    link_release();
    EXPECT_EQ(world.console, "ERROR releasing packet driver for ARP.\n"
                             "ERROR releasing packet driver for IP.\n");
}

TEST_F(Driver, SendingIsTriedFiveTimes) {
    link_init();
    world.on_frame_sent = nullptr; // the network would object to these frames
    const bytes frame(4097);
    refuse(send_pkt, 1, 4);
    EXPECT_EQ(pkt_send(frame.data(), 4096), 0);
    refuse(send_pkt, 1, 5);
    EXPECT_EQ(pkt_send(frame.data(), 60), 1);
    EXPECT_EQ(exit_code_of([&] { pkt_send(frame.data(), 4097); }), real_mode ? -1 : 48);
}

TEST_F(Driver, FramesGetTheHeaderAndMinimumOfTheirLink) {
    const bytes header = hex("FFFFFFFFFFFF") + own_hw_bytes() + hex("0806");
    const std::tuple<pc::link_class, int, bytes> cases[] = {
        {pc::link_class::ethernet, 20, header + pattern(20) + bytes(26)},
        {pc::link_class::ethernet, 47, header + pattern(47)},
        {pc::link_class::slip, 20, pattern(20)},
    };
    for (const auto& [kind, size, expected] : cases) {
        power_on(kind);
        bytes sent;
        world.on_frame_sent = [&](const bytes& frame) { sent = frame; };
        link_init();
        memset(link_format_frame(my_hw_addr, frame_type::ip), 0xEE, 100);
        memcpy(link_format_frame(broadcast_hw_addr, frame_type::arp), pattern(size).data(), size);
        EXPECT_EQ(link_send_frame(size), 0);
        EXPECT_EQ(sent, expected);
    }
}

} // namespace
} // namespace tarnel::test
