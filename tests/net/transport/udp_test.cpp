#include "net/transport/udp.h"

#include "net/transport/socket_io.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

struct Udp : Machine {
    void open(uint32_t peer = host_ip, const std::string& configuration = "") {
        plug_in();
        start_stack(configuration);
        ASSERT_TRUE(udp_open_socket(s, 1000, peer, 2000, nullptr));
    }

    std::string read(int max = 100) {
        std::string data(max, '\0');
        data.resize(sock_read_some(s, data.data(), max));
        return data;
    }

    udp_socket s{};
};

TEST_F(Udp, ALongDatagramGoesOutInFragmentsThatTheMssAllows) {
    const std::tuple<int, int, std::vector<size_t>> cases[] = {
        {1400, 1372, {1380}},
        {1400, 1373, {1376, 5}},
        {9000, 3000, {1480, 1480, 48}},
        {1, 100, {48, 48, 12}},
    };
    for (const auto& [setting, size, expected] : cases) {
        open(host_ip, "MSS=" + std::to_string(setting) + "\n");
        s.idle_callback = [] { ++ip_ident; }; // as TCP would between two fragments
        EXPECT_EQ(sock_write_all(s, pattern(size).data(), size), size);
        bytes whole;
        std::vector<size_t> sizes;
        for (const sent_frame& frame : network.sent) {
            const bool last = &frame == &network.sent.back();
            EXPECT_EQ(frame.ip.fragment, (last ? 0 : MORE_FRAGMENTS) | whole.size() / 8);
            EXPECT_EQ(frame.ip.id, 1);
            whole = whole + frame.ip.payload;
            sizes.push_back(frame.ip.payload.size());
        }
        EXPECT_EQ(sizes, expected);
        EXPECT_EQ(whole, udp_datagram(1000, 2000, pattern(size), own_ip, host_ip).payload);
    }
}

TEST_F(Udp, AChecksumOfZeroIsSentAsAllOnesUnlessSwitchedOff) {
    open();
    const bytes cancelling =
        slice(udp_datagram(1000, 2000, bytes(2), own_ip, host_ip).payload, 6, 2);
    sock_write_some(s, cancelling.data(), 2);
    sock_set_mode(s, MODE_NO_CHECKSUM);
    sock_write_some(s, cancelling.data(), 2);
    EXPECT_EQ(number(network.sent.at(0).ip.payload, 6, 2), 0xFFFFU);
    EXPECT_EQ(number(network.sent.at(1).ip.payload, 6, 2), 0U);
}

TEST_F(Udp, HoldsOneDatagramAtATime) {
    open();
    deliver(udp_datagram(2000, 1000, text("first")));
    EXPECT_EQ(sock_read_some(s, nullptr, 2), 2);
    deliver(udp_datagram(2000, 1000, text("lost")));
    EXPECT_EQ(read(), "rst");
    deliver(udp_datagram(2000, 1000, text("next")));
    EXPECT_EQ(read(), "next");
}

TEST_F(Udp, AnOpenPeerBindsToTheFirstSenderAndABroadcastPeerToNone) {
    for (const auto& [peer, second] : {std::pair{0U, ""}, {all_ones, "two"}}) {
        open(peer);
        deliver(udp_datagram(7, 1000, text("one")));
        EXPECT_EQ(read(), "one");
        for (const auto& [port, sender] : {std::pair{8, host_ip}, {7, host_ip + 1}}) {
            deliver(udp_datagram(port, 1000, text("two"), sender));
            EXPECT_EQ(read(), second) << port;
        }
        deliver(udp_datagram(7, 1001, text("another port")));
        EXPECT_EQ(read(), "");
        sock_write_some(s, "x", 1);
        EXPECT_EQ(network.sent.back().ip.destination, peer ? all_ones : host_ip);
        EXPECT_EQ(network.sent.back().hw_destination, peer ? bytes(6, 0xFF) : hw_of(host_ip));
    }
}

TEST_F(Udp, UnsoundDatagramsAreDroppedInSilence) {
    open();
    const bytes ports = be16(2000) + be16(1000);
    for (const char* rest : {"0009 1234 41", "0008 0000", "0007 0000 41", "000A 0000 41", "00"}) {
        deliver({UDP, ports + hex(rest)});
    }
    deliver(udp_datagram(2000, 1000, text("x"), host_ip, own_ip + 1));
    EXPECT_EQ(read(), "");
    EXPECT_THAT(network.sent, IsEmpty());
    deliver({UDP, ports + hex("0009 0000 41 42")});
    EXPECT_EQ(read(), "A");
}

TEST_F(Udp, AClosedPortIsReportedUnlessBroadcastTo) {
    open();
    sock_close_socket(s);
    EXPECT_STREQ(sock_error_text(s), "UDP Close called");
    deliver(udp_datagram(2000, 1000, text("x"), host_ip, all_ones));
    deliver(udp_datagram(2000, 1000, text("x"), host_ip, ip(192, 0, 2, 255)));
    datagram stray = udp_datagram(2000, 1000, text("x"));
    stray.options = hex("01010101");
    stray.id = 9;
    deliver(stray);
    ASSERT_THAT(network.sent, SizeIs(1));
    EXPECT_EQ(network.sent[0].ip.payload,
              icmp_datagram(3, 3, 0, slice(stray.build(), 0, 32)).payload);
}

TEST_F(Udp, AHandlerTakesTheDataInPlaceOfTheBuffer) {
    static bytes seen;
    start_stack();
    udp_open_socket(s, 1000, host_ip, 2000,
                    [](stack_socket&, const pool_byte* data, uint16_t length,
                       const pseudo_block& pseudo, const pool_byte* header) -> native_int {
                        seen =
                            bytes(pseudo.bytes, pseudo.bytes + 12) + bytes(header, data + length);
                        return 0;
                    });
    const datagram packet = udp_datagram(2000, 1000, text("abc"));
    deliver(packet);
    EXPECT_EQ(seen, packet.pseudo_header() + packet.payload);
    EXPECT_EQ(sock_dataready(s), 0);
}

TEST_F(Udp, AnUnreachablePeerFailsTheOpenAndTheWrite) {
    open(0);
    deliver(udp_datagram(7, 1000, text("binds")));
    network.absent = {host_ip};
    EXPECT_EQ(sock_write_all(s, "x", 1), 0);
    EXPECT_FALSE(udp_open_socket(s, 1000, host_ip, 2000, nullptr));
    EXPECT_EQ(udp_socket_list, nullptr);
}

TEST_F(Udp, AutomaticPortsAvoidOpenOnesAndWrap) {
    open();
    EXPECT_EQ(find_free_port(0, true), 1094); // from the tick count at start-up
    set_next_ports(0, 1000);
    EXPECT_EQ(find_free_port(0, false), 1001);
    EXPECT_EQ(find_free_port(1000, false), 1000);
    EXPECT_EQ(find_free_port(65535, false), 513);
    set_next_ports(0, 0x7E01);
    EXPECT_EQ(find_free_port(0, false), 0x7E01);
    uint16_t next[2];
    get_next_ports(&next[0], &next[1]);
    EXPECT_THAT(next, ElementsAre(1095, 1024));
}

} // namespace
} // namespace tarnel::test
