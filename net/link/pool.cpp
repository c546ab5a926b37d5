#include "net/link/pool.h"

#include "net/base/numbers.h"
#include "net/ip/header.h"
#include "net/ip/reassembly.h"
#include "net/link/driver_memory.h"
#include "net/link/link.h"
#include "net/link/packet_driver.h"

namespace tarnel {
namespace {

bool handed_out[pool_slots];

int slot_index(const pool_byte* payload) {
    return static_cast<int>((payload - slot_view()) / sizeof(recv_slot));
}

pool_byte* slot_frame(int index) {
    return slot_at(index) + slot_head_size;
}

// Slots do not record the order of arrival; the IP identification stands in for it. It is read low
// byte first, and from the same place in frames that are not IP.
uint16_t order_key(const pool_byte* payload) {
    return byte_swap16(ip_identification(payload));
}

void clear_pool(int offset, int size) {
    constexpr uint8_t zeros[64] = {}; // small, because TARNEL's data segment is nearly full
    const far_pointer start = make_far(recv_segment(), offset);
    for (int done = 0; done < size; done += sizeof zeros) {
        far_write(start + done, zeros, min<int>(sizeof zeros, size - done));
    }
}

} // namespace

pool_byte* pkt_pool_poll() {
    if (frag_active != 0) ip_reassembly_sweep();

    int chosen = -1;
    uint16_t best_key = 0xFFFF;
    for (int index = 0; index < pool_slots; ++index) {
        if (handed_out[index] || !slot_ready(index)) continue;
        pool_byte* payload = slot_frame(index) + link_header_len;
        if (link_frame_type(payload) == frame_type::ip && ip_is_fragment(payload)) {
            if (pool_byte* completed = ip_reassemble(payload)) return completed;
        } else if (const uint16_t key = order_key(payload); key <= best_key) {
            chosen = index;
            best_key = key;
        }
    }
    if (chosen < 0) return nullptr;
    handed_out[chosen] = true;
    return slot_frame(chosen);
}

void pkt_pool_release(const pool_byte* payload) {
    const int index = slot_index(payload);
    handed_out[index] = false;
    // Slots do not record a frame's length, so what is left here could pass for the next one's end.
    clear_pool(index * int{sizeof(recv_slot)} + slot_head_size, slot_data_size);
    free_slot(index);
}

void pkt_pool_hold(const pool_byte* payload) {
    *slot_at(slot_index(payload)) = slot_held;
}

void pkt_pool_wipe() {
    clear_pool(0, pool_slots * sizeof(recv_slot));
    for (bool& flag : handed_out) flag = false;
}

int pkt_pool_payload_room() {
    return slot_data_size - link_header_len;
}

} // namespace tarnel
