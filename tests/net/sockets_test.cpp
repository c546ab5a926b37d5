#include "net/sockets.h"

#include <random>

#include "net/transport/record.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

constexpr socket_address server{2, 0x1900, host_ip, {}};

struct Sockets : Machine {
    Sockets() {
        world.files["TARNEL.CFG"] = static_address + std::string("SOCKDELAY=5\nPRINT=started\n");
        handle = s_socket(2, 1, 6);
        world.console.clear();
    }

    std::string read(int max = 100) const {
        std::string data(max, '\0');
        const int count = s_read(handle, data.data(), max);
        return count < 0 ? "(failed)" : data.substr(0, count);
    }

    tcp_host host;
    native_int handle;
};

TEST_F(Sockets, SixteenStreamSocketsAndNoOtherKind) {
    EXPECT_EQ(s_socket(2, 2, 0), -1);
    EXPECT_EQ(s_socket(1, 1, 6), -1);
    EXPECT_EQ(s_socket(2, 1, 17), -1);
    for (int expected = 1; expected < 16; ++expected) EXPECT_EQ(s_socket(2, 1, 0), expected);
    errno = 0;
    EXPECT_EQ(s_socket(2, 1, 6), -1);
    EXPECT_EQ(errno, EMFILE);
    s_close(3);
    EXPECT_EQ(s_socket(2, 1, 6), 3);
    EXPECT_THAT(world.console, IsEmpty()); // the stack started only once
}

TEST_F(Sockets, AHandleOutsideTheTableStopsTheProgram) {
    EXPECT_EQ(exit_code_of([] { connect(-1, &server, 16); }), 32);
    EXPECT_EQ(exit_code_of([] { s_read(16, nullptr, 0); }), 33);
    EXPECT_EQ(exit_code_of([] { s_write(16, nullptr, 0); }), 34);
    EXPECT_EQ(exit_code_of([] { s_close(-1); }), 39);
}

TEST_F(Sockets, CallsWithoutAConnectionFail) {
    const socket_address other_family{0, 0x1900, host_ip, {}};
    const socket_address itself{2, 0x1900, own_ip, {}};
    errno = 0;
    EXPECT_EQ(s_write(handle, "x", 1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(read(), "(failed)");
    EXPECT_EQ(connect(handle, &other_family, 16), -1);
    EXPECT_EQ(connect(handle + 1, &other_family, 16), -1);
    EXPECT_EQ(connect(handle, &itself, 16), -1);
    EXPECT_EQ(s_write(handle, "x", 1), 0);
    EXPECT_EQ(s_close(handle), 0);
    EXPECT_THAT(network.sent, IsEmpty());
    EXPECT_THAT(world.console, IsEmpty());
}

TEST_F(Sockets, AFailedConnectSaysWhyAndLeavesNothingListed) {
    const std::pair<uint8_t, const char*> cases[] = {
        {RST | ACK, "ZORVEK:  Remote reset connection\n"},
        {0, "ZORVEK:  Open timed out\n"},
        {SYN, "ZORVEK:  Open timed out\n"}, // leaves the open half done
    };
    for (const auto& [answer, message] : cases) {
        world.console.clear();
        network.on_tcp = [flags = answer](const sent_frame& frame) {
            if (!flags || frame.tcp.flags != SYN) return;
            inject(
                tcp_datagram({flags, 0, frame.tcp.seq + 1, {}, 0, {}, 25, frame.tcp.source_port}));
        };
        EXPECT_EQ(connect(handle, &server, 16), -1);
        EXPECT_EQ(world.console, message);
        EXPECT_EQ(tcp_socket_list, nullptr);
    }
}

TEST_F(Sockets, ReadsTakeWhatIsThereAndAClosedHandleConnectsAgain) {
    ASSERT_EQ(connect(handle, &server, 16), 0);
    host.send("abcdef");
    host.close();
    EXPECT_EQ(read(4), "abcd");
    EXPECT_EQ(read(), "ef");
    EXPECT_EQ(read(), "(failed)");
    EXPECT_EQ(s_write(handle, "x", 1), 0);
    s_close(handle);
    EXPECT_THAT(world.console, IsEmpty());

    ASSERT_EQ(connect(handle, &server, 16), 0);
    EXPECT_EQ(host.client_port, 1100);
    for (int port = 1101; port <= 5999; ++port) ASSERT_EQ(s_next_port(), port);
    EXPECT_EQ(s_next_port(), 1099);
}

TEST_F(Sockets, ReadAndCloseTimeOut) {
    ASSERT_EQ(connect(handle, &server, 16), 0);
    host.loses = [](const segment&) { return true; };
    errno = 0;
    EXPECT_THAT(ticks_taken([&] { read(); }), about(seconds(5)));
    EXPECT_EQ(errno, 0);
    EXPECT_THAT(ticks_taken([&] { s_close(handle); }), about(seconds(5)));
    EXPECT_EQ(world.console, "ZORVEK:  Connection timed out\nZORVEK:  Connection timed out\n");
    EXPECT_EQ(network.sent.back().tcp.flags, RST | ACK);
}

TEST_F(Sockets, AHostThatStopsReadingDoesNotHoldAWriteForEver) {
    ASSERT_EQ(connect(handle, &server, 16), 0);
    host.reading = false;
    const bytes data(5000);
    EXPECT_THAT(ticks_taken([&] { EXPECT_EQ(s_write(handle, data.data(), 5000), 0); }),
                about(seconds(120)));
}

TEST_F(Sockets, AStreamSurvivesHeavyLoss) {
    std::mt19937 random(1);
    host.loses = [&](const segment&) { return random() % 5 == 0; };
    ASSERT_EQ(connect(handle, &server, 16), 0);
    const bytes data = pattern(32767);
    EXPECT_EQ(s_write(handle, data.data(), 32767), 32767);
    s_close(handle);
    EXPECT_TRUE(host.received == as_text(data));
}

TEST_F(Sockets, TheExitHandlerResetsEveryConnectionBeforeReleasingTheDriver) {
    ASSERT_EQ(connect(handle, &server, 16), 0);
    ASSERT_EQ(connect(s_socket(2, 1, 6), &server, 16), 0);
    network.sent.clear();
    run_exit_handlers();
    ASSERT_THAT(network.sent, SizeIs(2));
    for (const sent_frame& frame : network.sent) EXPECT_EQ(frame.tcp.flags, RST | ACK);
    EXPECT_EQ(open_driver_handles(), 0U);
}

TEST_F(Sockets, HostEntries) {
    const host_record* entry = s_gethostbyname(writable("192.0.2.1"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(s_gethostbyname(writable("nowhere")), nullptr);
    EXPECT_STREQ(entry->name, "192.0.2.1");
    EXPECT_EQ(std::tuple(entry->address_type, entry->address_length, *entry->addresses[0]),
              std::tuple(2, 4, host_ip));
}

TEST_F(Sockets, ImpossibleIpHeadersAreDropped) {
    // For a closed port, so it is answered if it gets through. It fills its slot, and behind a
    // header of 16 bytes its source port would pass for the UDP length.
    const bytes stray = udp_datagram(8, 9, bytes(1558)).build();
    const std::pair<size_t, const char*> cases[] = {
        {0, "44"},         // header too short
        {0, "4F 00 0024"}, // header longer than the datagram
        {2, "0013"},       // datagram shorter than any header
        {2, "0633"},       // one byte longer than the slot
        {9, "02"},         // unknown protocol
    };
    for (const auto& [at, digits] : cases) {
        const bytes patch = hex(digits);
        const bytes packet = slice(stray, 0, at) + patch + slice(stray, at + patch.size());
        inject_frame(ip_frame(with_header_checksum(packet)));
    }
    inject_frame(ip_frame(hex("45 01") + slice(stray, 2))); // its checksum no longer fits
    inject_frame(ip_frame(stray));
    poll();
    EXPECT_THAT(network.sent, SizeIs(1));
}

} // namespace
} // namespace tarnel::test
