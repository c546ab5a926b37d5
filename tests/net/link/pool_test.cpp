#include "net/link/pool.h"

#include "net/link/link.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

struct Pool : Machine {
    Pool() {
        link_init();
    }

    static void arrive(uint16_t id, uint8_t tag) {
        datagram packet{UDP, {tag}};
        packet.id = id;
        inject(packet);
        pc::interrupt_time();
    }

    static pool_byte* take() {
        frame_type type{};
        return link_poll_frame(type);
    }

    // The tags of the IP frames, and 0 for any other.
    static std::vector<int> drain() {
        std::vector<int> tags;
        while (const pool_byte* payload = take()) {
            tags.push_back(link_frame_type(payload) == frame_type::ip ? payload[20] : 0);
            link_free_frame(payload);
        }
        return tags;
    }
};

TEST_F(Pool, FramesComeOutByTheirIdentificationLowByteFirst) {
    arrive(0xFFFF, 1);
    arrive(0x0001, 2);
    arrive(0x0500, 3);
    arrive(0x0500, 4);
    inject_frame(arp_frame(1, host_ip, own_ip));
    arrive(0x0007, 5);
    EXPECT_THAT(drain(), ElementsAre(4, 3, 2, 0, 5, 1));
}

TEST_F(Pool, ANestedPollPassesOverTheFrameBeingHandled) {
    arrive(0x0100, 1);
    const pool_byte* outer = take();
    arrive(0x0200, 2);
    EXPECT_THAT(drain(), ElementsAre(2));
    arrive(0x0300, 3);
    EXPECT_EQ(outer[20], 1);
    link_free_frame(outer);
    EXPECT_THAT(drain(), ElementsAre(3));
}

TEST_F(Pool, FramesWaitWhileItIsFullButOverlongOnesDoNot) {
    inject({UDP, bytes(1567)});
    for (int tag = 1; tag <= 12; ++tag) arrive(tag << 8, tag);
    EXPECT_THAT(drain(), SizeIs(10));
    pc::interrupt_time();
    EXPECT_THAT(drain(), ElementsAre(11, 12));
}

TEST_F(Pool, AShortFrameIsNotCompletedByAnEarlierOne) {
    // Handled; a fragment that is refused; and one that is held until its time is up.
    for (const uint16_t fragment : {0, MORE_FRAGMENTS | 1000, int{MORE_FRAGMENTS}}) {
        plug_in();
        start_stack();
        datagram earlier{UDP, bytes(1552, 0xEE)};
        earlier.fragment = fragment;
        inject_frame(ip_frame(earlier.build() + bytes(14, 0xEE))); // fills the slot
        run_for(seconds(70));
        ASSERT_EQ(*first_segment_bytes(), 0); // so the next frame gets the same slot

        arrive(1, 1);
        const pool_byte* payload = take();
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(bytes(payload + 21, payload + 1586), bytes(1565)) << fragment;
    }
}

TEST_F(Pool, AWipeFreesEverySlot) {
    for (int tag = 1; tag <= 10; ++tag) arrive(tag << 8, tag);
    take();
    link_free_frame(nullptr);
    EXPECT_EQ(bytes(first_segment_bytes(), first_segment_bytes() + 16020), bytes(16020));
    arrive(1, 11);
    EXPECT_THAT(drain(), ElementsAre(11));
}

} // namespace
} // namespace tarnel::test
