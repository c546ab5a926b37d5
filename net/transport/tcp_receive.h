// The receive buffer of a TCP connection: unread bytes at its head, then perhaps a gap and one
// block that arrived out of order.
#pragma once

#include "net/transport/tcp.h"

namespace tarnel {

void tcp_take_window(tcp_socket& s, const tcp_segment& seg);
// Takes a segment's window, MSS option and data. Clears its FIN unless every byte before the FIN
// is now in hand.
void tcp_ProcessData(tcp_socket& s, tcp_segment& seg);
// Like udp_read; also tells the peer of the room that it has made.
native_int tcp_read(tcp_socket& s, void* buffer, native_int max);

} // namespace tarnel
