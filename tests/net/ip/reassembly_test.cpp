/*
 * Sends IP fragments through the link layer and checks the datagrams that come back whole. Every
 * fragment is cut from the same pattern at its own offset, so a correct result equals the
 * pattern's beginning, and a misplaced or missing byte shows. offer() injects one packet and
 * returns what it completes. busy_slots() looks into the stack's memory to see whether buffers are
 * held or released.
 */
#include "net/ip/reassembly.h"

#include <random>

#include "net/link/link.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

// The bytes from first up to, but not including, end. The flag more says that others follow.
struct piece {
    size_t first;
    size_t end;
    bool more;
};

datagram fragment(piece part, uint16_t id = 7) {
    datagram packet{UDP, slice(pattern(part.end), part.first)};
    // The offset counts in units of 8 bytes, so a piece that starts at 1480 carries 185.
    packet.fragment = (part.more ? MORE_FRAGMENTS : 0) | part.first / 8;
    packet.id = id;
    return packet;
}

// The datagram that this packet completes, header included; empty when there is none.
bytes offer(const bytes& packet) {
    inject_frame(ip_frame(packet));
    advance_clock(0);
    pc::interrupt_time();
    frame_type type{};
    const pool_byte* whole = link_poll_frame(type);
    if (!whole) return {};
    // The length is taken from the IP header, and the copy is made before the frame goes back to
    // the stack.
    bytes copy(whole, whole + (whole[2] << 8 | whole[3]));
    link_free_frame(whole);
    return copy;
}

bytes offer(piece part, uint16_t id = 7) {
    return offer(fragment(part, id).build());
}

// There are ten slots of 1602 bytes, and a first byte other than 0 marks one as taken.
int busy_slots() {
    int count = 0;
    for (size_t slot = 0; slot < 10; ++slot) count += first_segment_bytes()[slot * 1602] != 0;
    return count;
}

struct Reassembly : Machine {
    Reassembly() {
        start_stack();
    }
};

TEST_F(Reassembly, PiecesInAnyOrderMakeTheDatagram) {
    // In turn: the usual order; the tail first, ending at 1566, the furthest that fits; a repeated
    // piece, with the gaps closed later; and pieces that overlap their neighbours on both sides.
    const std::vector<piece> cases[] = {
        {{0, 1480, true}, {1480, 1520, false}},
        {{1480, 1566, false}, {0, 1480, true}},
        {{16, 24, true}, {16, 24, true}, {32, 37, false}, {0, 8, true}, {8, 32, true}},
        {{8, 1552, true}, {0, 16, true}, {1544, 1553, false}},
    };
    for (const auto& pieces : cases) {
        size_t length = 0;
        bytes whole;
        for (const piece& part : pieces) {
            EXPECT_THAT(whole, IsEmpty());
            whole = offer(part);
            length = std::max(length, part.end);
        }
        EXPECT_EQ(slice(whole, 20), pattern(length));
        // Putting the checksum in again must change nothing, which shows that the stack has
        // renewed it for the joined header.
        EXPECT_EQ(with_checksum(slice(whole, 0, 20), 10), slice(whole, 0, 20));
        EXPECT_EQ(busy_slots(), 0);
    }
}

// The header that is kept comes from the piece that arrives first, here the tail with four bytes
// of options. The data therefore starts at 24, although the other piece has a header of 20.
TEST_F(Reassembly, TheLengthCountsFromTheKeptHeader) {
    datagram with_options = fragment({8, 20, false});
    with_options.options = hex("01010101");
    offer(with_options.build());
    EXPECT_EQ(slice(offer(piece{0, 8, true}), 24), pattern(20));
}

TEST_F(Reassembly, UnsoundFragmentsAreDropped) {
    // Changes one byte of a sound fragment. With the checksum mended, the packet gets past that
    // check and must fail at the altered field itself.
    const auto altered = [](size_t at, uint8_t value, bool mend_checksum) {
        bytes packet = fragment({0, 16, true}).build();
        packet[at] = value;
        if (!mend_checksum) return packet;
        return with_header_checksum(packet);
    };
    const bytes cases[] = {
        altered(8, 1, false),                  // checksum
        altered(0, 0x43, true),                // header too short
        altered(0, 0x4F, true),                // header longer than the datagram
        altered(2, 0x07, true),                // more data than a slot holds
        fragment({8, 8, true}).build(),        // no data
        fragment({0, 13, true}).build(),       // would leave a hole off the 8-byte grid
        fragment({1480, 1567, false}).build(), // ends beyond the slot
        fragment({1480, 1560, true}).build(),  // no room for the hole behind it
        fragment({65528, 65536, false}).build(),
    };
    for (const bytes& packet : cases) {
        EXPECT_THAT(offer(packet), IsEmpty());
        EXPECT_EQ(busy_slots(), 0) << &packet - cases;
    }

    // Longer than its own slot, although its data would fit behind the kept, shorter header.
    offer(piece{1552, 1560, false});
    // The header of 60 and the data of 1552 make 1612 bytes, where the longest accepted datagram
    // has 20 + 1566 = 1586. Behind the kept header of 20 the data would end at 1572 and fit.
    datagram overlong = fragment({0, 1552, true});
    overlong.options = bytes(40, 1);
    EXPECT_THAT(offer(slice(overlong.build(), 0, 1586)), IsEmpty());
}

TEST_F(Reassembly, NoSequenceYieldsBytesThatNeverArrived) {
    // The fixed seed makes every run use the same sequence.
    std::mt19937 random(1);
    int completed = 0;
    for (int round = 0; round < 20'000; ++round) {
        // Offsets of 0 to 56 and sizes of up to 32 make the pieces overlap, repeat and leave gaps
        // all the time. One in four has a size that need not be a multiple of 8.
        const size_t first = random() % 8 * 8;
        const size_t size = random() % 4 ? (1 + random() % 4) * 8 : 1 + random() % 24;
        datagram packet = fragment({first, first + size, random() % 4 != 0});
        packet.fragment |= 0x8000; // the reserved flag makes even a whole datagram a fragment
        const bytes data = slice(offer(packet.build()), 20);
        ASSERT_EQ(data, pattern(data.size())) << round;
        completed += !data.empty();
        if (round % 50 == 0) advance_clock(seconds(70));
    }
    // An empty result passes the comparison above, so this makes sure that enough datagrams were
    // really completed.
    EXPECT_GT(completed, 100);
}

// The fifth datagram finds no room. A time to live of 3 still keeps a datagram for 15 seconds, and
// one tick later just id 1 with its 60 seconds is left. It can then still be completed, to 20 + 9
// = 29 bytes, while the rest of id 2 comes too late.
TEST_F(Reassembly, FourDatagramsAtATimeEachUntilItsTimeToLive) {
    for (uint16_t id = 1; id <= 5; ++id) {
        datagram packet = fragment({0, 8, true}, id);
        packet.ttl = id == 1 ? 60 : 3;
        offer(packet.build());
    }
    EXPECT_EQ(busy_slots(), 4);
    run_for(seconds(15));
    EXPECT_EQ(busy_slots(), 4);
    run_for(1);
    EXPECT_EQ(busy_slots(), 1);
    EXPECT_THAT(offer({8, 9, false}, 2), IsEmpty());
    EXPECT_THAT(offer({8, 9, false}, 1), SizeIs(29));
}

} // namespace
} // namespace tarnel::test
