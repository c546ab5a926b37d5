#include "net/link/arp.h"

#include "net/ip/icmp.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

using Arp = Machine;

// Empty when the resolution fails.
bytes resolve(uint32_t address) {
    eth_addr hw{};
    advance_clock(0);
    return arp_resolve_hw(address, &hw) ? bytes(hw.bytes, hw.bytes + 6) : bytes{};
}

TEST_F(Arp, ANeighbourIsAskedForOnce) {
    start_stack();
    EXPECT_EQ(resolve(host_ip), hw_of(host_ip));
    advance_clock(seconds(1000));
    EXPECT_TRUE(arp_resolve_hw(host_ip, nullptr));
    ASSERT_THAT(network.arp_sent, SizeIs(1));
    EXPECT_EQ(network.arp_sent[0].hw_destination, bytes(6, 0xFF));
    EXPECT_EQ(network.arp_sent[0].arp, hex("0001 0800 06 04 0001") + own_hw_bytes() + be32(own_ip) +
                                           bytes(6) + be32(host_ip));
}

TEST_F(Arp, ASilentNeighbourCostsNineteenRequests) {
    start_stack();
    network.absent = {host_ip};
    inject_frame(arp_frame(2, host_ip, own_ip)); // never asked for, so not learned
    poll();
    EXPECT_THAT(resolve(host_ip), IsEmpty());
    EXPECT_THAT(network.arp_sent, SizeIs(19));
    inject_frame(arp_frame(1, host_ip, own_ip + 1)); // but now anything from it counts
    poll();
    EXPECT_EQ(resolve(host_ip), hw_of(host_ip));
}

TEST_F(Arp, RequestsAreAnsweredForOwnAddressesOnly) {
    start_stack("MULTIHOMES=2\n");
    for (const uint32_t target : {own_ip - 1, own_ip + 2, own_ip + 3}) {
        inject_frame(arp_frame(1, host_ip, target));
    }
    poll();
    ASSERT_THAT(network.arp_sent, SizeIs(1));
    EXPECT_EQ(network.arp_sent[0].hw_destination, hw_of(host_ip));
    EXPECT_EQ(network.arp_sent[0].arp, hex("0001 0800 06 04 0002") + own_hw_bytes() +
                                           be32(own_ip + 2) + hw_of(host_ip) + be32(host_ip));
    EXPECT_EQ(resolve(own_ip + 1), own_hw_bytes());
    EXPECT_EQ(resolve(own_ip + 2), hw_of(own_ip + 2));
}

TEST_F(Arp, ASenderWithoutAnAddressMatchesNoEntry) {
    start_stack();
    inject_frame(arp_frame(1, 0, own_ip + 1));
    poll();
    EXPECT_THAT(resolve(0), IsEmpty());
}

TEST_F(Arp, AFullCacheRotatesAndForgetsWhatItReplaces) {
    start_stack();
    const uint32_t first = ip(192, 0, 2, 100);
    for (uint32_t i = 0; i <= 40; ++i) ASSERT_EQ(resolve(first + i), hw_of(first + i));
    network.arp_sent.clear();
    resolve(first);
    EXPECT_THAT(network.arp_sent, IsEmpty());
    EXPECT_EQ(resolve(first + 1), hw_of(first + 1));
    EXPECT_THAT(network.arp_sent, SizeIs(1));
}

TEST_F(Arp, AResolutionInsideAnotherLeavesItsEntryAlone) {
    start_stack();
    network.absent = {host_ip, host_ip + 1};
    icmp_set_hook([](const ip_datagram&) { return int{arp_resolve_hw(host_ip + 1, nullptr)}; });
    inject(icmp_datagram(0, 0, 0, {}), 1);
    inject_frame(arp_frame(2, host_ip, own_ip), 2);
    EXPECT_EQ(resolve(host_ip), hw_of(host_ip));
}

TEST_F(Arp, TheMostSpecificReachableGatewayIsUsed) {
    start_stack("GATEWAY=198.51.100.1\n"
                "GATEWAY=192.0.2.1\n"
                "GATEWAY=192.0.2.2,10.0.0.0\n"
                "GATEWAY=192.0.2.3,10.1.0.0,255.255.0.0\n"
                "GATEWAY=192.0.2.4,172.16.0.0\n"
                "GATEWAY=192.0.2.5,203.0.113.0\n");
    network.absent = {ip(192, 0, 2, 5)};
    const std::pair<uint32_t, int> cases[] = {
        {ip(10, 1, 2, 3), 3},   {ip(10, 2, 2, 3), 2},    {ip(172, 16, 1, 1), 4},
        {ip(172, 16, 2, 1), 1}, {ip(203, 0, 113, 9), 1},
    };
    for (const auto& [address, gateway] : cases) {
        EXPECT_EQ(resolve(address), hw_of(ip(192, 0, 2, gateway)));
    }
    for (int i = 0; i < 7; ++i) arp_add_gateway_text(nullptr, host_ip);
    EXPECT_EQ(gateway_count, 12);
}

TEST_F(Arp, UnderAHostMaskTheGatewayIsAskedDirectly) {
    start_stack("NETMASK=255.255.255.255\nGATEWAY=198.51.100.1\n");
    EXPECT_EQ(resolve(host_ip), hw_of(ip(198, 51, 100, 1)));
}

TEST_F(Arp, SlipNeedsNone) {
    plug_in(pc::link_class::slip);
    start_stack();
    EXPECT_EQ(resolve(ip(198, 51, 100, 1)), bytes(6));
    EXPECT_THAT(network.sent, IsEmpty());
}

} // namespace
} // namespace tarnel::test
