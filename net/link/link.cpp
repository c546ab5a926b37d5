/*
 * Puts the Ethernet header on outgoing payloads and reads it from received ones; on SLIP there is
 * no header and each frame counts as IP. Received frames are handled by a pointer to their
 * payload, and header fields are found by stepping back from it. link_init must run first, because
 * starting the packet driver also settles the header length used here.
 */
#include "net/link/link.h"

#include "net/base/numbers.h"
#include "net/link/packet_driver.h"
#include "net/link/pool.h"

namespace tarnel {
namespace {

constexpr uint16_t shortest_ethernet_frame = 60;
constexpr int longest_frame = 1514;

uint8_t link_out_frame[longest_frame];

} // namespace

eth_addr my_hw_addr;
eth_addr broadcast_hw_addr;

int link_init() {
    const eth_addr* address = pkt_driver_init();
    if (!address) return 1;
    my_hw_addr = *address;
    memset(broadcast_hw_addr.bytes, 0xFF, sizeof broadcast_hw_addr.bytes);
    return 0;
}

void link_release() {
    pkt_release_handles();
}

uint8_t* link_format_frame(const eth_addr& destination, frame_type type) {
    // Short frames are padded from this buffer, so clearing it keeps bytes of an earlier frame out
    // of the padding.
    memset(link_out_frame, 0, sizeof link_out_frame);
    uint8_t* at = link_out_frame;
    if (on_slip()) return at;
    put_hw(at, destination);
    put_hw(at, my_hw_addr);
    // The type is already in network order, so its bytes are copied without a swap.
    put_bytes(at, &type, sizeof type);
    return at;
}

int link_payload_room() {
    return longest_frame - link_header_len;
}

int link_send_frame(uint16_t payload_length) {
    const uint16_t length = payload_length + link_header_len;
    // An ARP packet of 28 bytes makes a frame of 42, which is sent as 60 on Ethernet.
    return pkt_send(link_out_frame, on_slip() ? length : max(length, shortest_ethernet_frame));
}

pool_byte* link_poll_frame(frame_type& type) {
    pool_byte* frame = pkt_pool_poll();
    if (!frame) return nullptr;
    pool_byte* payload = frame + link_header_len;
    type = link_frame_type(payload);
    return payload;
}

void link_free_frame(const pool_byte* payload) {
    if (payload) {
        pkt_pool_release(payload);
    } else {
        pkt_pool_wipe();
    }
}

frame_type link_frame_type(const pool_byte* payload) {
    frame_type type = frame_type::ip;
    if (!on_slip()) copy_from_pool(&type, payload - sizeof type, sizeof type);
    return type;
}

eth_addr link_frame_source(const pool_byte* payload) {
    if (on_slip()) return {};
    // The two-byte type lies just before the payload and the six-byte source before that, so the
    // source starts eight bytes back.
    const pool_byte* at = payload - sizeof(frame_type) - sizeof(eth_addr);
    return take_hw(at);
}

} // namespace tarnel
