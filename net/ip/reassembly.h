// IPv4 reassembly by the hole list of RFC 815. A datagram is put together inside the pool slot of
// whichever fragment came first, so it can be no larger than one slot.
#pragma once

#include "platform/program.h"
#include "target.h"

namespace tarnel {

// The number of datagrams under way.
extern native_int frag_active;

// Takes over a fragment and its slot. Returns the frame of the datagram that it completes, if any.
pool_byte* ip_reassemble(pool_byte* header);
// Gives up the datagrams whose time has run out.
void ip_reassembly_sweep();

} // namespace tarnel
