// The TCP timers: retransmission and delayed sends, and the limits on queued data, on silence and
// on the time spent in a state.
#pragma once

#include "net/transport/tcp.h"

namespace tarnel {

// Does its work on every second tick at most.
void tcp_timer_sweep();
// Takes a Closed connection off the list once its data have been read.
void tcp_retire_if_done(tcp_socket& s);

} // namespace tarnel
