// The stack's side of the receive pool: which frame is handled next, and giving its slot back.
// A payload pointer points behind the frame's link header.
#pragma once

#include "target.h"

namespace tarnel {

// The start of the next frame, or null. It is not returned again, even by a poll that runs while
// it is being handled. Fragments go to the reassembly and come out as whole datagrams.
pool_byte* pkt_pool_poll();
void pkt_pool_release(const pool_byte* payload);
// Keeps a frame in its slot, out of the poll's sight, until it is released.
void pkt_pool_hold(const pool_byte* payload);
void pkt_pool_wipe();

// The most payload that a slot can hold.
int pkt_pool_payload_room();

} // namespace tarnel
