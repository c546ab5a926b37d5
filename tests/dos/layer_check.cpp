// LAYER.EXE shows what the DOS layer does; test_dos.py knows what it should.
#include <stdio.h>
#include <stdlib.h>

#include "net/base/checksum.h"
#include "net/base/clock.h"
#include "net/link/link.h"
#include "net/link/packet_driver.h"
#include "platform/dos.h"
#include "rmpool/recv_pool.h"

namespace tarnel {
namespace {

// Plays a SLIP driver with one 8-byte fragment.
void receive_fragment(uint16_t fragment_field, const char* data) {
    // A 20-byte IPv4 header and 8 bytes of data, 28 in all. The identification is 1 in every
    // packet, which is what makes the fragments belong together.
    uint8_t packet[28] = {
        0x45, 0, 0, sizeof packet, 0, 1, high_byte(fragment_field), low_byte(fragment_field)};
    // The checksum field must still be zero while the sum is taken.
    store_checksum(packet + 10, inet_checksum(packet, 20));
    memcpy(packet + 20, data, 8);

    real_registers registers{};
    registers.cx = sizeof packet;
    // With AX = 0 the receiver is asked for a buffer of CX bytes and answers in ES:DI. The second
    // call, with AX = 1, reports that the frame has been copied there.
    real_call(recv_upcall(), registers);
    const far_pointer buffer = make_far(registers.es, registers.di);
    far_write(buffer, packet, sizeof packet);
    registers.ax = 1;
    set_ds_si(registers, buffer);
    real_call(recv_upcall(), registers);
}

void show_pool() {
    pkt_class = class_slip;
    tick_source = bios_tick_count;
    // Must come before the first upcall, which takes its buffer from this pool.
    recv_pool_setup(0, recv_segment(), pool_slots, slot_data_size);
    // The last fragment comes first: 0x0001 means offset 8 with nothing to follow, 0x2000 means
    // offset 0 with more to come.
    receive_fragment(0x0001, "in place");
    receive_fragment(0x2000, "a frame ");

    frame_type type{};
    const pool_byte* frame = link_poll_frame(type);
    if (!frame) return;
    // frame[3] is the low byte of the total length. Joined, the fragments make 20 + 16 = 36 bytes,
    // and the loop prints "a frame in place".
    for (int i = 20; i < frame[3]; ++i) putc(frame[i], stdout);
    // A header whose checksum is right sums to 0.
    printf(" at %u, sum %u\n", reinterpret_cast<uintptr_t>(frame), inet_checksum(frame, 20));
}

void show_heap() {
    void* first = malloc(20000);
    void* second = malloc(15001);
    const void* too_much = malloc(20000);
    const bool large_enough = dos::block_size(second) >= 15001;
    free(first);
    free(second);
    // 36000 is more than the two freed blocks hold together, so it fits at first only if they are
    // joined with each other and with the space behind them.
    printf("heap %d %d %d\n", !too_much, large_enough, malloc(36000) == first);
}

void show_text() {
    char cut[6];
    // Only "overl" and the closing zero fit, but the length returned is that of the whole text, 8.
    const int length = snprintf(cut, sizeof cut, "%s", "overlong");
    printf("%s %d|%8.1d|%.3u|%.*s|%c%%|%d\r\n", cut, length, -42, 7, 2, "abc", 'x',
           atoi(" -70000s"));
}

void show_files() {
    char bytes[16];
    const int text = dos::open("FILE.TXT", dos::file_mode::text);
    const int binary = dos::open("FILE.TXT", dos::file_mode::binary);
    // Read in a statement of its own, because the order in which printf's arguments are evaluated
    // is not fixed and the next read has to continue from here.
    const int before_end = dos::read(text, bytes, 4);
    printf("files %d %d %d %d %d\n", before_end, dos::read(text, bytes, 4),
           dos::read(binary, bytes, sizeof bytes), dos::open("NONE", dos::file_mode::text),
           dos::rename("FILE.TXT", "RUN.BAT"));
}

} // namespace
} // namespace tarnel

int main(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) puts(argv[i]);
    tarnel::show_pool();
    tarnel::show_heap();
    tarnel::show_text();
    tarnel::show_files();
    return 8;
}
