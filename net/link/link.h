// Framing: Ethernet II, or none on SLIP. There is one outgoing frame, so a sender formats it,
// fills in its payload and sends it before anything else may.
#pragma once

#include "net/base/wire.h"
#include "target.h"

namespace tarnel {

// In network order, as a type lies in its frame.
enum class frame_type : uint16_t { ip = host_to_net16(0x0800), arp = host_to_net16(0x0806) };

extern eth_addr my_hw_addr;
extern eth_addr broadcast_hw_addr;

// Returns 0, or 1 when there is no usable packet driver.
int link_init();
void link_release();

// Clears the outgoing frame and returns the place for its payload.
uint8_t* link_format_frame(const eth_addr& destination, frame_type type);
int link_payload_room();
// Returns 0 when sent, 1 when the driver refused the frame.
int link_send_frame(uint16_t payload_length);

// The payload of the next received frame, or null.
pool_byte* link_poll_frame(frame_type& type);
// Null frees the whole pool.
void link_free_frame(const pool_byte* payload);
frame_type link_frame_type(const pool_byte* payload);
// All zero on SLIP.
eth_addr link_frame_source(const pool_byte* payload);

} // namespace tarnel
