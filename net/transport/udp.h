// UDP (RFC 768). A socket holds one datagram at a time; others are dropped until it has been read.
#pragma once

#include "net/transport/record.h"

namespace tarnel {

struct udp_socket : stack_socket {};

// A peer of 0 binds to the first sender; the broadcast address takes any sender. False when the
// peer's hardware address cannot be found. An open record must be closed before its storage goes.
bool udp_open_socket(udp_socket& s, uint16_t own_port, ip_addr peer_ip, uint16_t peer_port,
                     data_function handler);
void udp_close_socket(stack_socket& s);

// Sends one frame and returns how many of the bytes went into it. The rest of a long datagram
// follows in further calls, with offset counting the bytes already sent.
native_int udp_send_datagram(stack_socket& s, const void* data, native_int length,
                             native_int offset);
native_int udp_read(stack_socket& s, void* buffer, native_int max);

void udp_input(const ip_datagram& ip);

} // namespace tarnel
