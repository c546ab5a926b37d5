/*
 * Calls the receiver upcall as a packet driver would, with a frame of real-mode registers: AL 0
 * asks for a slot of the given length, another value reports that the copy is done. The answers
 * and the state byte in front of each slot show which slots are taken. The last test boots again
 * at two load addresses and checks the geometry recorded there.
 */
#include "rmpool/recv_pool.h"

#include "net/link/link.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

struct Receiver : Machine {
    Receiver() {
        link_init();
    }

    static real_registers call(real_registers registers) {
        real_call(recv_upcall(), registers);
        return registers;
    }

    // The index of the slot that is lent, or -1.
    static int request(uint16_t length, uint16_t ax = 0) {
        // ES and DI go in as 0x5555, so a refusal shows only if the upcall itself writes zeros to
        // both.
        const real_registers answer = call({ax, 0, length, 0, 0, 0x5555, 0, 0x5555, 0});
        if (answer.es == 0 && answer.di == 0) return -1;
        EXPECT_EQ(answer.es, recv_segment());
        EXPECT_EQ(answer.di % 1602, 2);
        return answer.di / 1602;
    }

    static void copy_done(int slot, uint16_t ax = 1) {
        call({ax, 0, 0, 0, static_cast<uint16_t>(slot * 1602 + 2), 0, recv_segment(), 0, 0});
    }

    static uint8_t& state(int slot) {
        return *pc::memory_at(make_far(recv_segment(), slot * 1602));
    }
};

TEST_F(Receiver, RefusesOnlyFramesLongerThanASlot) {
    EXPECT_EQ(request(0), 0);
    EXPECT_EQ(request(1600, 0xFF00), 0);
    EXPECT_EQ(request(1601), -1);
    // 0x8000 would be negative as a signed number, so the length has to be compared unsigned.
    EXPECT_EQ(request(0x8000), -1);
    EXPECT_EQ(state(0), 0);
}

TEST_F(Receiver, LendsTheLowestFreeSlotUntilAllAreBusy) {
    for (int slot = 0; slot < 10; ++slot) {
        ASSERT_EQ(request(60), slot);
        copy_done(slot, 1 + slot);
        EXPECT_EQ(state(slot), 1);
    }
    state(3) = 2;
    EXPECT_EQ(request(60), -1);
    state(7) = state(4) = 0;
    EXPECT_EQ(request(60), 4);
}

TEST_F(Receiver, IgnoresTheCopyOfARefusedFrame) {
    // A refused request is answered with 0:0, so SI is 0 here, and stepping back two bytes to a
    // state byte would wrap to 0xFFFE.
    call({1, 0, 0, 0, 0, 0, 0x4000, 0, 0});
    EXPECT_EQ(*pc::memory_at(make_far(0x4000, 0xFFFE)), 0);
}

TEST_F(Receiver, KeepsTheDriversRegistersAndFlags) {
    for (const uint16_t ax : {0, 1}) {
        for (const uint16_t flags : {0x0000, 0x0EC5}) {
            const real_registers after = call({ax, 11, 1601, 13, 2, 0, recv_segment(), 0, flags});
            EXPECT_THAT((std::vector{after.ax, after.bx, after.cx, after.dx, after.si, after.ds}),
                        ElementsAre(ax, 11, 1601, 13, 2, recv_segment()));
            EXPECT_EQ(after.flags, flags);
        }
    }
}

TEST_F(Receiver, GeometryIsRecordedAtAnyLoadAddress) {
    for (const uint16_t segment : {0x0060, 0x8FFF}) {
        pc::boot(segment);
        install_driver(0x60);
        ASSERT_EQ(link_init(), 0);
        uint16_t geometry[4];
        // Ten slots of 1602 bytes take up 16020 bytes, 0x3E94, so the geometry lies right behind
        // the last one.
        far_read(geometry, make_far(segment, 0x3E94), sizeof geometry);
        EXPECT_THAT(geometry, ElementsAre(10, 1600, 0, segment));
        EXPECT_EQ(recv_upcall().segment, segment);
        if (!real_mode) EXPECT_EQ(extender_transfer_buffer().linear_address, segment * 16 + 0x4E00);
    }
}

} // namespace
} // namespace tarnel::test
