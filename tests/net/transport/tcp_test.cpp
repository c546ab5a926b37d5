#include "tests/support/connection.h"

#include <random>

namespace tarnel::test {
namespace {

using Tcp = Connection;

TEST_F(Tcp, TheSynCarriesABoundedMss) {
    for (const auto& [setting, option] :
         {std::pair{"", 1360}, {"MSS=9000\n", 1460}, {"MSS=9\n", 28}}) {
        open(setting);
        const sent_frame& syn = network.sent.at(0);
        EXPECT_EQ(syn.tcp.options, hex("02 04") + be16(option));
        EXPECT_EQ(std::tuple(syn.tcp.flags, syn.tcp.seq, syn.tcp.ack, syn.tcp.window, syn.ip.ttl),
                  std::tuple(SYN, 0x57230000U, 0U, 2048, 254));
    }
}

TEST_F(Tcp, AnUnansweredSynIsRepeatedEverMoreSlowlyThenGivenUp) {
    open();
    EXPECT_THAT(ticks_until_finished(), about(seconds(31)));
    EXPECT_STREQ(s.message, "Timeout, aborting");
    const int waits[] = {18, 4 + 2, 6 + 2, 9 + 2, 13 + 2, 19 + 2};
    for (size_t i = 0; i < std::size(waits); ++i) {
        EXPECT_THAT(network.sent.at(i + 1).tick - network.sent[i].tick, about(waits[i], 2));
    }
    EXPECT_EQ(network.sent.back().tcp.flags, RST | ACK);
}

TEST_F(Tcp, AStaleSynAckIsResetAndTheSynRepeated) {
    open();
    arrive({SYN | ACK, ~0U, 5});
    arrive({SYN | ACK, ~0U, 0});
    arrive({SYN | ACK, ~0U, 0});
    EXPECT_THAT(output(), ElementsAre("S -1", "R -1", "S -1", "A 0 ack 0", "A 0 ack 0"));
}

TEST_F(Tcp, BothSidesMayOpenAtOnce) {
    open();
    arrive({SYN, ~0U});
    arrive({SYN | ACK, ~0U, 0});
    EXPECT_FALSE(tcp_is_established(s));
    arrive({ACK, 0, 0});
    write(5);
    EXPECT_THAT(output(), ElementsAre("S -1", "SA -1 ack 0", "A 0+5 ack 0"));
}

TEST_F(Tcp, StraySegmentsDrawResetsButNotEveryTick) {
    start_stack();
    const std::tuple<uint8_t, uint8_t, uint32_t, uint32_t> cases[] = {
        {ACK, RST, 200, 0}, {SYN, RST | ACK, 0, 101}, {FIN, RST, 0, 123}};
    for (const auto& [flags, answer, seq, ack] : cases) {
        network.sent.clear();
        deliver(tcp_datagram({RST, 1, 2}));
        const datagram stray = tcp_datagram({flags, 100, 200, text("abc"), 0, {}, 7, 8});
        deliver(stray);
        advance_clock(1);
        deliver(stray);
        advance_clock(1);
        ASSERT_THAT(network.sent, SizeIs(1));
        const segment& reset = network.sent[0].tcp;
        EXPECT_EQ(std::tuple(reset.flags, reset.seq, reset.ack, reset.destination_port),
                  std::tuple(answer, seq, ack, 7));
    }
}

TEST_F(Tcp, OnlyAResetInsideTheWindowCounts) {
    for (const auto& [seq, counts] :
         {std::pair{9, false}, {10, true}, {2058, true}, {2059, false}}) {
        establish();
        arrive_data(0, 10);
        arrive({RST, static_cast<uint32_t>(seq)});
        EXPECT_STREQ(s.message, counts ? "Remote reset connection" : nullptr) << seq;
        EXPECT_EQ(sock_dataready(s), counts ? 0 : 10);
    }
    open();
    arrive({RST, 0 - peer_base, 0});
    arrive({RST | ACK, 0, 1});
    EXPECT_EQ(s.protocol, TCP);
    arrive({RST | ACK, 0, 0});
    EXPECT_EQ(s.protocol, 0);
}

TEST_F(Tcp, WritesFillTheBufferAndGoOutAsTheWindowsAllow) {
    establish();
    EXPECT_EQ(write(3000), 2048);
    EXPECT_EQ(write(1), 0);
    EXPECT_THAT(output(), ElementsAre("A 0+1360 ack 0"));
    arrive({ACK, 0, 1000, {}, 500});
    EXPECT_EQ(network.sent.at(0).tcp.data, slice(pattern(1500), 1360));
    arrive({ACK, 0, 2048});
    write(2048); // the congestion window has grown meanwhile
    EXPECT_THAT(output(), ElementsAre("A 1360+140 ack 0", "A 2048+1360 ack 0", "A 3408+688 ack 0"));
}

TEST_F(Tcp, ASmallWriteBehindAnotherWaitsUnlessPushed) {
    establish();
    write(5);
    write(6);
    EXPECT_THAT(output(), ElementsAre("A 0+5 ack 0"));
    run_for(2);
    EXPECT_THAT(output(), ElementsAre("AP 5+6 ack 0"));
    arrive({ACK, 0, 11});
    sock_set_mode(s, MODE_HOLD | MODE_PUSH);
    write(1);
    EXPECT_THAT(output(), IsEmpty());
    write(1);
    write(1);
    EXPECT_THAT(output(), ElementsAre("A 11+2 ack 0", "A 13+1 ack 0"));
}

TEST_F(Tcp, ThePeersMssCountsUnlessZeroOrBehindABrokenOption) {
    const std::pair<const char*, const char*> cases[] = {
        {"01 030300 02040064", "A 0+100 ack 0"}, {"02040064 0800 0000", "A 0+100 ack 0"},
        {"02040000", "A 0+1360 ack 0"},          {"0800 02040064 0000", "A 0+1360 ack 0"},
        {"01 01 0204", "A 0+1360 ack 0"},
    };
    for (const auto& [options, first_segment] : cases) {
        establish("", hex(options));
        write(2000);
        EXPECT_THAT(output(), ElementsAre(first_segment)) << options;
    }
}

TEST_F(Tcp, UnacknowledgedDataAreSentAgainFromTheStart) {
    establish();
    write(300);
    arrive({ACK, 0, 100});
    arrive({ACK, 0, 301}); // more than was sent
    output();
    run_for(4);
    EXPECT_EQ(network.sent.at(0).tcp.data, slice(pattern(300), 100));
    EXPECT_THAT(output(), ElementsAre("AP 100+200 ack 0"));
}

TEST_F(Tcp, TheTimeoutFollowsTheRoundTripWithinItsLimits) {
    open();
    advance_clock(2);
    arrive({SYN | ACK, ~0U, 0});
    EXPECT_EQ(std::tuple(s.srtt8, s.rttdev4, s.rto), std::tuple(6, 2, 2));

    // Karn's rule: the answer to a repeated segment is not measured and grows no window.
    write(10);
    run_for(7);
    arrive({ACK, 0, 10});
    EXPECT_EQ(std::tuple(s.srtt8, s.rttdev4, s.rto, s.cwnd_acks), std::tuple(6, 2, 3, 0));
    arrive({ACK, 0, 10});
    EXPECT_EQ(s.rto, 3);

    write(10);
    advance_clock(5000);
    arrive({ACK, 0, 20});
    EXPECT_EQ(std::tuple(s.srtt8, s.rttdev4, s.rto), std::tuple(1440, 360, 360));

    s.rto = 60000;
    s.rtx_mode = RTX_RETRANSMIT;
    tcp_send_segment(s);
    EXPECT_EQ(s.rtx_deadline, world.ticks + 65535);
}

TEST_F(Tcp, AClosedWindowIsProbedWithOneByte) {
    establish();
    arrive({ACK, 0, 0, {}, 0});
    write(10);
    run_for(8);
    EXPECT_THAT(output(), ElementsAre("A 0 ack 0", "AP 0 ack 0", "AP 0+1 ack 0"));
}

TEST_F(Tcp, AWindowThatOpensIsUsedAtOnceFromTheFirstByte) {
    const std::tuple<uint32_t, uint16_t, const char*> cases[] = {
        {0, 8192, "A 0+10 ack 0"},           // before the first probe
        {seconds(85), 8192, "A 0+10 ack 0"}, // while the probes are far apart
        {seconds(85), 1, "A 0+1 ack 0"},
    };
    for (const auto& [pause, window, sent] : cases) {
        establish();
        write(10);
        arrive({ACK, 0, 0, {}, 0});
        run_for(pause);
        output();
        arrive({ACK, 0, 0, {}, window});
        EXPECT_THAT(output(), ElementsAre(sent)) << pause;
        arrive({ACK, 0, 0, {}, window}); // open already
        arrive({ACK, 0, 0, {}, 0});
        arrive({ACK, 0, 0, {}, 0});  // still closed
        arrive({ACK, 0, 10, {}, 1}); // nothing left to send
        EXPECT_THAT(output(), IsEmpty()) << pause;
    }
}

TEST_F(Tcp, OnlyProgressPostponesTheDataTimeout) {
    establish("DATATIMEOUT=10\n");
    write(100);
    run_for(seconds(8));
    arrive({ACK, 0, 50});
    run_for(seconds(8));
    arrive({ACK, 0, 50});
    EXPECT_THAT(ticks_until_finished(), about(seconds(2)));
    EXPECT_STREQ(s.message, "TCP_ABORT");
}

TEST_F(Tcp, NoDataTimeoutWithAnEmptyQueueOrASettingOfZero) {
    for (const auto& [setting, acknowledged] : {std::pair{"10", 100U}, {"0", 0}}) {
        establish("DATATIMEOUT=" + std::string(setting) + "\n");
        write(100);
        arrive({ACK, 0, acknowledged});
        EXPECT_EQ(ticks_until_finished(seconds(200)), seconds(200));
    }
}

TEST_F(Tcp, ASilentPeerIsClosedOnAfterTheInactivityLimit) {
    establish("INACTIVE=60\n");
    run_for(seconds(60));
    EXPECT_EQ(s.message, nullptr);
    output();
    run_for(2);
    EXPECT_STREQ(s.message, "Connection timed out - no activity");
    EXPECT_EQ(output().back(), "FA 0 ack 0");
}

TEST_F(Tcp, ADriverThatKeepsRefusingOnlyDelaysTheSegment) {
    establish();
    arrive_data(0, 10);
    advance_clock(5); // every deadline is due, so the next send is tried at once
    world.driver_refuses = [](real_registers&) { return true; };
    write(5);
    read(1);
    world.driver_refuses = nullptr;
    output();
    run_for(2);
    EXPECT_THAT(output(), ElementsAre("AP 0+5 ack 10"));
}

TEST_F(Tcp, OneBlockOutOfOrderIsHeldAndGrowsAtBothEnds) {
    establish();
    arrive_data(0, 100);
    arrive_data(500, 600);
    arrive_data(900, 1000); // touches nothing
    arrive_data(450, 500);
    arrive_data(550, 800, FIN | ACK);
    EXPECT_EQ(read(30), pattern(30));
    EXPECT_EQ(output().back(), "A 0 ack 100");
    arrive_data(50, 700);
    EXPECT_EQ(read(), slice(pattern(800), 30));
    EXPECT_EQ(output().back(), "A 0 ack 800");
    EXPECT_EQ(s.state, tcp_state::Established);
}

TEST_F(Tcp, AnyJumbleOfSegmentsYieldsTheStream) {
    establish();
    std::mt19937 random(1);
    const bytes stream = pattern(200'000);
    bytes got;
    for (int round = 0; round < 50'000 && got.size() < stream.size(); ++round) {
        const uint32_t first = std::max<int>(got.size() + random() % 3000 - 700, 0);
        arrive({ACK, first, 0, slice(stream, first, random() % 900)});
        got = std::move(got) + read(1 + random() % 500);
        network.sent.clear();
    }
    EXPECT_TRUE(got == stream);
}

TEST_F(Tcp, DamagedOrCutSegmentsChangeNothing) {
    establish("MULTIHOMES=1\n");
    write(10);
    datagram packet = from_peer({ACK, 0, 10, text("abcd")});
    packet.payload[20] ^= 1;
    deliver(packet);
    for (const uint8_t data_offset : {0x40, 0x70}) {
        packet.payload[12] = data_offset;
        packet.payload = with_checksum(packet.payload, 16, packet.pseudo_header());
        deliver(packet);
    }
    deliver({TCP, slice(packet.payload, 0, 19)});
    // Sound, but with one address or port of another connection.
    for (const int differing : {0, 1, 2, 3}) {
        packet = from_peer({ACK, 0, 10, text("abcd")});
        packet.source += differing == 0;
        packet.destination += differing == 1;
        packet.payload[1] += differing == 2;
        packet.payload[3] += differing == 3;
        packet.payload = with_checksum(packet.payload, 16, packet.pseudo_header());
        deliver(packet);
    }
    EXPECT_EQ(sock_dataready(s), 0);
    EXPECT_EQ(write(2048), 2038); // the ten bytes still wait for their acknowledgement
}

TEST_F(Tcp, AFinCountsOnlyWhenEverythingBeforeItIsIn) {
    establish();
    arrive({FIN | ACK, 2100, 0});
    arrive_data(0, 1400);
    arrive_data(1400, 2100, FIN | ACK); // does not fit
    EXPECT_EQ(s.state, tcp_state::Established);
    EXPECT_EQ(read(), pattern(2048));
    arrive_data(2200, 2300); // held, but behind the end of the stream
    output();
    arrive_data(1400, 2100, FIN | ACK);
    EXPECT_EQ(output().at(0), "A 0 ack 2101");
    EXPECT_STREQ(s.message, "Connection closed");
    EXPECT_EQ(s.held_start, 0U);
}

TEST_F(Tcp, AfterThePeersCloseUnreadDataOutliveTheConnection) {
    for (const segment& ending : {segment{ACK, 11, 1}, segment{RST, 11}}) {
        establish();
        arrive_data(0, 10, FIN | ACK);
        run_for(2);
        EXPECT_THAT(output(), ElementsAre("A 0 ack 11", "FA 0 ack 11"));
        arrive(ending);
        run_for(seconds(20));
        EXPECT_EQ(read(), pattern(10));
        EXPECT_LE(ticks_until_finished(), 2U);
    }
}

TEST_F(Tcp, ThePeersCloseDoesNotCutOffWhatIsQueued) {
    establish();
    arrive({ACK, 0, 0, {}, 0});
    write(2000);
    arrive({FIN | ACK, 0, 0, {}, 500});
    output();
    run_for(4);
    arrive({ACK, 1, 500});
    EXPECT_THAT(output(), ElementsAre("AP 0+500 ack 1", "AP 500+1360 ack 1", "FAP 1860+140 ack 1"));
    arrive({ACK, 1, 2001});
    EXPECT_LE(ticks_until_finished(), 2U);
}

TEST_F(Tcp, ACloseWaitsForTheQueueToDrain) {
    establish();
    write(10);
    sock_close_socket(s);
    EXPECT_EQ(write(1), 0);
    arrive({ACK, 0, 10});
    EXPECT_THAT(output(), ElementsAre("A 0+10 ack 0", "FA 10 ack 0"));
}

TEST_F(Tcp, EveryWayOfClosingEndsOnTime) {
    const bytes data = pattern(5);
    const std::tuple<std::vector<segment>, const char*, int> cases[] = {
        {{{FIN | ACK, 0, 1}}, "A 1 ack 1", 2},
        {{{FIN | ACK, 0, 1, data}}, "A 1 ack 6", 2},
        {{{ACK, 0, 1}, {FIN | ACK, 0, 1, data}}, "A 1 ack 6", 2},
        {{{FIN | ACK, 0, 0}, {ACK, 1, 1}}, "A 0 ack 1", 2},
        {{{FIN | ACK, 0, 1}, {FIN | ACK, 0, 1}}, "A 1 ack 1", 0},
        {{{FIN | ACK, 0, 0}}, "A 0 ack 1", 13},
        {{{ACK, 0, 1}, {FIN | ACK, 5, 1}}, "FA 0 ack 0", 13},
        {{{SYN, 0, 0, data}}, "FA 0 ack 0", 13},
    };
    for (const auto& [segments, last_sent, duration] : cases) {
        establish();
        sock_close_socket(s);
        for (const segment& content : segments) arrive(content);
        EXPECT_EQ(output().back(), last_sent);
        EXPECT_THAT(ticks_until_finished(), about(seconds(duration))) << last_sent;
        EXPECT_STREQ(s.message,
                     duration == 13 ? "Timeout, aborting" : "Connection closed normally");
    }
}

TEST_F(Tcp, TheAcknowledgementOfAFinMayWrap) {
    establish();
    s.snd_una = own_base = 0xFFFFFFFF;
    sock_close_socket(s);
    arrive({FIN | ACK, 0, 0});
    EXPECT_EQ(s.state, tcp_state::Closing);
}

TEST_F(Tcp, AHandlerTakesTheStreamInPlaceOfTheBuffer) {
    static bytes seen;
    handler = [](stack_socket&, const pool_byte* data, uint16_t length, const pseudo_block&,
                 const pool_byte*) -> native_int {
        seen = seen + bytes(data, data + length);
        return length;
    };
    establish();
    arrive_data(0, 10);
    arrive_data(20, 30);
    arrive_data(5, 40);
    EXPECT_EQ(seen, pattern(40));
    EXPECT_EQ(sock_dataready(s), 0);
}

} // namespace
} // namespace tarnel::test
