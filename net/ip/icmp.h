// ICMP (RFC 792): answers echo requests, prints error reports and lets them slow down, reroute or
// abort a TCP connection.
#pragma once

#include "net/ip/header.h"

namespace tarnel {

void icmp_input(const ip_datagram& ip);
void icmp_send_port_unreachable(const ip_datagram& ip);

// The hook sees every packet with a good checksum first; it drops one by returning 0.
using icmp_hook_function = int (*)(const ip_datagram& ip);
void icmp_set_hook(icmp_hook_function hook);

} // namespace tarnel
