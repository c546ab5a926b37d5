/*
 * Delivers ICMP packets to a running stack and checks the echo replies, the printed reports and
 * what becomes of an open connection. Error reports carry the start of a datagram that the stack
 * might have sent, and by its protocol and ports the stack finds the connection concerned.
 * report() builds such a packet around quote(), whose defaults match the connection that
 * establish() opens.
 */
#include "net/ip/icmp.h"

#include "tests/support/connection.h"

namespace tarnel::test {
namespace {

struct Icmp : Connection {
    // An IP header and the eight bytes behind it, 28 in all, which is as much as an ICMP error has
    // to quote. The source is the stack's own address, because the quoted datagram travelled from
    // here.
    static bytes quote(uint8_t protocol = TCP, uint16_t port = own_port) {
        return datagram{protocol, be16(port) + be16(peer_port) + be32(0), own_ip, host_ip}.build();
    }

    static void report(uint8_t type, uint8_t code, const bytes& quoted = quote()) {
        deliver(icmp_datagram(type, code, 0, quoted));
    }
};

// MULTIHOMES=3 adds the three addresses after the own one. The fourth and the broadcast address
// get no answer, hence two replies. The second has id 1 and comes from the address that was asked,
// not from the main one.
TEST_F(Icmp, EchoIsAnsweredFromTheAddressThatWasAsked) {
    start_stack("MULTIHOMES=3\n");
    datagram ping = icmp_datagram(8, 5, 0x11223344, pattern(57));
    for (const uint32_t target : {own_ip, own_ip + 3, own_ip + 4, all_ones}) {
        ping.destination = target;
        deliver(ping);
    }
    ASSERT_THAT(network.sent, SizeIs(2));
    const sent_frame& reply = network.sent[1];
    EXPECT_EQ(reply.ip.payload, icmp_datagram(0, 5, 0x11223344, pattern(57)).payload);
    EXPECT_EQ(std::tuple(reply.ip.source, reply.ip.destination, reply.ip.ttl, reply.ip.id),
              std::tuple(own_ip + 3, host_ip, 250, 1));
    EXPECT_EQ(reply.hw_destination, hw_of(host_ip));
}

// The frame is limited to 1514 bytes. Less 20 for the IP header and 8 for ICMP that leaves 1486 on
// SLIP, and on Ethernet, with its 14-byte header, 1472.
TEST_F(Icmp, AnEchoTooLargeForTheFrameIsDropped) {
    for (const auto& [kind, largest] :
         {std::pair{pc::link_class::ethernet, 1472}, {pc::link_class::slip, 1486}}) {
        plug_in(kind);
        start_stack();
        deliver(icmp_datagram(8, 0, 0, pattern(largest + 1)));
        deliver(icmp_datagram(8, 0, 0, pattern(largest)));
        ASSERT_THAT(network.sent, SizeIs(1));
        EXPECT_THAT(network.sent[0].raw, SizeIs(1514));
    }
}

TEST_F(Icmp, ReportsArePrintedAndOnlySomeCountAgainstTheConnection) {
    const std::tuple<int, int, std::string, const char*> cases[] = {
        {3, 3, "Port Unreachable", "Port Unreachable"},
        {3, 12, "Host TOS Unreachable", "Host TOS Unreachable"},
        {11, 0, "TTL Exceeded in Transit", "ICMP closed connection"},
        {11, 1, "Fragment Reassembly Time Exceeded", nullptr},
        {4, 9, "Source Quench", nullptr},
        {12, 9, "IP Parameter Problem", nullptr},
        {3, 13, "", nullptr},
        {5, 4, "", nullptr},
        {11, 2, "", nullptr},
        {0, 0, "", nullptr},
    };
    // One report leaves the connection open, and a second one without traffic in between closes
    // it, if its kind counts. An empty line stands for a type or code that is not printed.
    for (const auto& [type, code, line, reason] : cases) {
        establish();
        report(type, code);
        EXPECT_EQ(world.console, line.empty() ? "" : "ICMP: " + line + "\n");
        EXPECT_EQ(s.protocol, TCP);
        report(type, code);
        EXPECT_STREQ(s.message, reason);
        EXPECT_EQ(s.protocol, reason ? 0 : TCP);
    }
}

TEST_F(Icmp, ErrorsAreOutweighedByTrafficOrSturdiness) {
    establish();
    // A round holds one error that counts and two that belong to another protocol or port. The ACK
    // at its end clears the count, so three rounds do no harm.
    for (int i = 0; i < 3; ++i) {
        report(3, 1);
        report(3, 1, quote(UDP));
        report(3, 1, quote(TCP, own_port + 1));
        arrive({ACK, 0, 0});
    }
    sock_set_sturdiness(s, 100);
    for (int i = 0; i < 200; ++i) report(3, 1);
    EXPECT_EQ(s.protocol, TCP);
    // Lowering the sturdiness judges the errors gathered so far at once, without waiting for
    // another one.
    sock_set_sturdiness(s, 5);
    EXPECT_STREQ(s.message, "TCP_ABORT");
}

// Of 2048 bytes just the first full segment goes out; the other 688 must wait.
TEST_F(Icmp, AQuenchLeavesOneSegmentAtATime) {
    establish();
    arrive({ACK, 0, 0});
    report(4, 0);
    write(2048);
    EXPECT_THAT(output(), ElementsAre("A 0+1360 ack 0"));
}

// Both redirects are printed, but the second comes while the first still waits for its router's
// hardware address, and it causes no ARP request of its own. The data that arrived behind them
// must still be readable.
TEST_F(Icmp, ARedirectMovesTheFirstHopAndLosesNoFrame) {
    establish();
    const uint32_t router = ip(192, 0, 2, 77);
    inject(icmp_datagram(5, 1, router, quote()));
    inject(icmp_datagram(5, 0, router + 1, quote())); // arrives during the first one's ARP wait
    arrive_data(0, 10);
    EXPECT_EQ(world.console, "ICMP: Redirect for Network\nICMP: Redirect for Host\n");
    EXPECT_EQ(read(), pattern(10));
    EXPECT_EQ(network.sent.back().hw_destination, hw_of(router));
    EXPECT_THAT(network.arp_sent, SizeIs(2)); // for the host, and for the first router only
}

// In turn: a wrong checksum, an ICMP header of just four bytes, a quote that ends within the
// ports, and quotes whose IP header claims 60 bytes, more than there are, or 4, fewer than the
// minimum of 20.
TEST_F(Icmp, DamagedOrCutPacketsAreDropped) {
    establish();
    datagram damaged = icmp_datagram(8, 0, 0, {});
    damaged.payload[7] ^= 1;
    deliver(damaged);
    deliver({ICMP, with_checksum(hex("08 00 0000"), 2)});
    report(3, 3, slice(quote(), 0, 23));
    report(3, 3, hex("4F") + slice(quote(), 1));
    report(3, 3, hex("41") + slice(quote(), 1));
    EXPECT_THAT(world.console, IsEmpty());
    EXPECT_THAT(network.sent, IsEmpty());
}

TEST_F(Icmp, TheHookCanVeto) {
    start_stack();
    // The hook returns the packet's code, so code 0 suppresses the reply and code 1 lets it
    // through.
    icmp_set_hook([](const ip_datagram& packet) { return int{packet.payload[1]}; });
    deliver(icmp_datagram(8, 0, 0, {}));
    EXPECT_THAT(network.sent, IsEmpty());
    deliver(icmp_datagram(8, 1, 0, {}));
    EXPECT_THAT(network.sent, SizeIs(1));
}

} // namespace
} // namespace tarnel::test
