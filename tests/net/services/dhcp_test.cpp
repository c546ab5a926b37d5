#include "net/services/bootp.h"

#include "net/config/settings.h"
#include "net/link/arp.h"
#include "net/poll.h"
#include "net/sockets.h"
#include "net/startup.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

bytes option(uint8_t code, const bytes& data) {
    return bytes{code, static_cast<uint8_t>(data.size())} + data;
}

bytes type(uint8_t value) {
    return option(53, {value}) + option(54, be32(host_ip));
}

bytes lease(uint32_t duration) {
    return option(59, be32(duration));
}

bytes padded(const bytes& options, size_t message_size = 300) {
    return options + bytes(message_size - 240 - options.size());
}

struct Dhcp : Machine {
    // A server that offers own_ip and then grants it with these options.
    static void serve(const bytes& options) {
        network.on_udp = [=](const sent_frame& frame) {
            const bytes& request = frame.tcp.data;
            inject(bootp_answer(request, own_ip, type(request[242] == 3 ? 5 : 2) + options));
        };
    }

    static int start(const std::string& configuration = "MY_IP=DHCP\n") {
        world.files["TARNEL.CFG"] = configuration;
        return net_startup();
    }

    static void start_with_lease(uint32_t duration) {
        plug_in();
        serve(lease(duration));
        ASSERT_EQ(start(), 0);
        network.on_udp = nullptr;
        network.sent.clear();
    }

    static const bytes& request(size_t index) {
        return network.sent.at(index).tcp.data;
    }

    static bool network_is_up() {
        return stack_tick(nullptr) != 0;
    }
};

TEST_F(Dhcp, WithoutAFileBootpIsTriedUntilItsLimit) {
    EXPECT_THAT(ticks_taken([] { EXPECT_EQ(exit_code_of(net_startup_or_exit), 3); }),
                about(seconds(30)));
    EXPECT_EQ(world.console,
              "Config file not found\nConfiguring through BOOTP/DHCP.\nBOOTP/DHCP failed.\n");
    EXPECT_THAT(world.pauses, ElementsAre(15));
    EXPECT_EQ(open_driver_handles(), 0U);
    ASSERT_THAT(network.sent, SizeIs(5));
    EXPECT_EQ(request(4), hex("01 01 06 00 00000000 001D") + bytes(18) + own_hw_bytes() +
                              bytes(202) + hex("63825363") + bytes(60));
    EXPECT_EQ(std::tuple(network.sent[0].ip.source, network.sent[0].ip.destination),
              std::tuple(0U, all_ones));
}

TEST_F(Dhcp, TheWaitsComeFromTheTransactionId) {
    world.ticks = 0x12345 - 18;
    EXPECT_EQ(start("MY_IP=DHCP\nBOOTPTO=40\n"), 3);
    ASSERT_THAT(network.sent, SizeIs(3));
    EXPECT_EQ(slice(request(2), 4, 6), hex("45230100") + be16(38));
    EXPECT_THAT(network.sent[2].tick - network.sent[1].tick, about(seconds(16), 1));
}

TEST_F(Dhcp, DiscoverAndRequestOnTheWire) {
    const bytes extras = hex("33 04 00360000 3C 06") + text("ZORVEK") + hex("FF");
    const std::tuple<pc::link_class, std::string, const char*, bytes> cases[] = {
        {pc::link_class::ethernet, "D", "01 06", hex("350101 FF")},
        {pc::link_class::ethernet, "E", "01 06", hex("350101 3D0701") + own_hw_bytes() + extras},
        {pc::link_class::slip, "E", "06 00", hex("350101 00") + extras},
    };
    for (const auto& [kind, mode, hardware, discover] : cases) {
        plug_in(kind);
        serve({});
        EXPECT_EQ(start("MY_IP=" + mode + "\n"), 0);
        EXPECT_EQ(my_ip_addr, own_ip);
        ASSERT_THAT(network.sent, SizeIs(2));
        EXPECT_EQ(slice(request(0), 1, 2), hex(hardware));
        EXPECT_EQ(slice(request(0), 240), padded(discover));
        EXPECT_EQ(slice(request(1), 240),
                  padded(hex("350103 3706 0103062A0C0F 00 3204 C000020A 3604 C0000201 FF")));
    }
}

TEST_F(Dhcp, OptionsJoinTheConfiguredSettings) {
    serve(option(1, be32(0xFFFFFF80)) + bytes{0} + option(3, be32(host_ip) + be32(9)) +
          option(6, be32(5) + be32(6) + be32(0) + be32(7)) + option(6, be32(8)) +
          option(8, be32(4)));
    EXPECT_EQ(start("MY_IP=DHCP\nNAMESERVER=0.0.0.6\n"), 0);
    EXPECT_EQ(netmask, 0xFFFFFF80);
    EXPECT_EQ(gateway_count, 1);
    EXPECT_THAT(std::vector(nameservers, nameservers + nameserver_count), ElementsAre(6, 5, 7));
    EXPECT_EQ(cookie_servers[0], 4U);
}

TEST_F(Dhcp, ABrokenOptionEndsTheWalk) {
    for (const bytes& broken : {option(1, {0}), option(6, bytes(5, 1)), bytes{15, 200}}) {
        plug_in();
        serve(option(12, text("before")) + broken + option(12, text("after")));
        EXPECT_EQ(start(), 0);
        EXPECT_STREQ(host_name, "before");
        EXPECT_EQ(std::tuple(netmask, nameservers[0], domain_name),
                  std::tuple(0xFFFFFE00, 0U, nullptr));
    }
}

TEST_F(Dhcp, AShortRouterOptionIsPassedOver) {
    serve(option(3, {}) + option(3, bytes(3, 9)) + option(1, be32(0xFFFFFF80)) +
          option(6, be32(5)) + option(3, be32(host_ip)));
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(std::tuple(netmask, nameservers[0], gateway_count), std::tuple(0xFFFFFF80, 5U, 1));
    EXPECT_TRUE(arp_resolve_hw(ip(198, 51, 100, 1), nullptr));
}

TEST_F(Dhcp, NamesFromTheServer) {
    const std::string name(60, 'n');
    const std::tuple<std::string, bytes, std::string, std::string> cases[] = {
        {"", option(12, text("pc7.a.net")) + option(15, text("b.net")), "pc7", "a.net"},
        {"DOMAINSLIST=own\nHOSTNAME=x\n", option(12, text("pc7.a.net")), "pc7", "own"},
        {"", option(12, text(name)) + option(15, text(name)), name.substr(11), name.substr(11)},
        {"", option(12, text("pc\r\nRSET.x")) + option(15, text("net QUIT")), "pc", "net"},
    };
    for (const auto& [configuration, options, host, domain] : cases) {
        plug_in();
        serve(options);
        start("MY_IP=DHCP\n" + configuration);
        EXPECT_EQ(host_name, host);
        EXPECT_EQ(domain_name, domain);
    }
}

TEST_F(Dhcp, BootpTakesOnlyAReplyMeantForThisMachine) {
    network.on_udp = [](const sent_frame& frame) {
        const bytes good = slice(bootp_answer(frame.tcp.data, own_ip + 1, {}).payload, 8);
        uint32_t delay = 0;
        for (const size_t field : {0, 4, 33}) { // op, xid, chaddr
            bytes foreign = good;
            foreign[field] ^= 3;
            inject(udp_datagram(67, 68, foreign), ++delay);
        }
        inject(udp_datagram(67, 68, slice(good, 0, 235)), ++delay);
        inject(bootp_answer(frame.tcp.data, 0, {}), ++delay);
        inject(bootp_answer(frame.tcp.data, own_ip, {}), ++delay);
    };
    EXPECT_EQ(start("MY_IP=BOOTP\n"), 0);
    EXPECT_EQ(my_ip_addr, own_ip);
    EXPECT_EQ(world.console, "Rejecting zero address.\n");
}

TEST_F(Dhcp, AnIgnoredReplyChangesNothing) {
    network.on_udp = [](const sent_frame& frame) {
        const bytes& asked = frame.tcp.data;
        const bool requesting = asked[242] == 3;
        const bytes rival = option(1, be32(1)) + option(54, be32(2)) + lease(3);
        inject(bootp_answer(asked, own_ip + 1,
                            rival + option(53, {requesting ? uint8_t{2} : uint8_t{5}})),
               1);
        inject(bootp_answer(asked, own_ip + 1, rival + option(53, {6})), 2);
        inject(bootp_answer(asked, own_ip, type(requesting ? 5 : 2)), 3);
    };
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(std::tuple(my_ip_addr, netmask, dhcp_server_id, dhcp_lease),
              std::tuple(own_ip, 0xFFFFFE00, host_ip, 0U));
}

TEST_F(Dhcp, AnUnreachableServerFailsTheStart) {
    EXPECT_EQ(start("MY_IP=DHCP\nBOOTP=192.0.2.1\n"), 3);
    EXPECT_EQ(world.console, "Unable to resolve bootp server.\nBOOTP/DHCP failed.\n");
}

TEST_F(Dhcp, ALeaseIsRenewedAtHalfTimeCountedInHours) {
    start_with_lease(86400);
    serve(lease(20));
    for (int hour = 0; hour < 12; ++hour) {
        EXPECT_THAT(network.sent, IsEmpty());
        advance_clock(seconds(3600) + 1);
        poll();
    }
    EXPECT_EQ(network.sent.at(0).ip.destination, host_ip);
    EXPECT_EQ(slice(request(0), 0, 16), hex("01010600 C100020A 0001 0000 C000020A"));
    EXPECT_EQ(slice(request(0), 240), padded(hex("350103 00 3204 C000020A 3604 C0000201 FF"), 548));
    run_for(seconds(35));
    EXPECT_THAT(network.sent, SizeIs(4));
    EXPECT_TRUE(network_is_up());
}

TEST_F(Dhcp, WithoutAUsableAnswerTheLeaseRunsOut) {
    start_with_lease(8);
    const uint32_t granted = world.ticks;
    network.on_udp = [](const sent_frame& frame) {
        bytes stale = frame.tcp.data;
        --stale[4];
        inject(bootp_answer(stale, own_ip, type(5) + lease(100)), 1);
        inject(bootp_answer(frame.tcp.data, own_ip + 1, type(5) + lease(100)), 4);
        inject(bootp_answer(frame.tcp.data, own_ip, type(5)), 7);
    };
    run_for(seconds(7) - 1);
    EXPECT_TRUE(network_is_up());
    run_for(seconds(5));
    EXPECT_FALSE(network_is_up());
    EXPECT_EQ(world.console, "DHCP lease expired, network disabled.\n");
    ASSERT_THAT(network.sent, SizeIs(2));
    EXPECT_THAT(network.sent[0].tick - granted, about(seconds(4)));
    EXPECT_THAT(network.sent[1].tick - granted, about(seconds(6) - 1));
}

TEST_F(Dhcp, ARefusalEndsTheLeaseAtOnce) {
    start_with_lease(100);
    network.on_udp = [](const sent_frame& frame) {
        inject(bootp_answer(frame.tcp.data, own_ip, type(6)));
    };
    run_for(seconds(51));
    EXPECT_FALSE(network_is_up());
    EXPECT_EQ(world.console, "DHCP lease expired, network disabled.\n");
}

TEST_F(Dhcp, ALeaseShorterThanItsOfferIsCountedAsGranted) {
    network.on_udp = [](const sent_frame& frame) {
        const bool requesting = frame.tcp.data[242] == 3;
        const bytes options = requesting ? type(5) + lease(10) : type(2) + lease(100);
        if (my_ip_addr == 0) inject(bootp_answer(frame.tcp.data, own_ip, options));
    };
    start();
    run_for(seconds(6));
    EXPECT_THAT(network.sent, SizeIs(3));
    run_for(seconds(5));
    EXPECT_FALSE(network_is_up());
}

TEST_F(Dhcp, AnEndlessOrUnstatedLeaseIsLeftAlone) {
    for (const uint32_t duration : {0U, all_ones}) {
        start_with_lease(duration);
        for (int hour = 0; hour < 5; ++hour) {
            advance_clock(seconds(3601));
            EXPECT_TRUE(network_is_up());
        }
        EXPECT_THAT(network.sent, IsEmpty());
        EXPECT_EQ(dhcp_lease, duration); // a count-down would take 68 years to show on the wire
    }
}

TEST_F(Dhcp, AnExpiryEndsAWaitAndLeavesNoRecordListed) {
    start_with_lease(8);
    const socket_address silent{2, 0x1900, host_ip + 1, {}};
    network.absent = {host_ip};
    EXPECT_EQ(connect(s_socket(2, 1, 6), &silent, 16), -1);
    EXPECT_THAT(world.console, HasSubstr("Unable to resolve dhcp server.\n"));
    EXPECT_EQ(tcp_socket_list, nullptr);

    start_with_lease(8);
    EXPECT_EQ(connect(s_socket(2, 1, 6), &silent, 16), -1);
    EXPECT_THAT(world.console, EndsWith("ZORVEK:  DHCP lease expired\n"));
    EXPECT_EQ(tcp_socket_list, nullptr);
}

} // namespace
} // namespace tarnel::test
