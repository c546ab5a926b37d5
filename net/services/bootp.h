// Configuration through BOOTP or DHCP at start-up, and what it leaves for the lease keeper.
#pragma once

#include "net/transport/udp.h"

namespace tarnel {

extern udp_socket bootp_socket;
extern ip_addr dhcp_server_id;
extern uint32_t dhcp_lease; // seconds left, from the rebinding time; 0 when none was given
extern bool dhcp_requested;

// Returns 0 with an address, 1 when no server answered in time, -1 when the socket failed.
int bootp_configure();

} // namespace tarnel
