// ARP (RFC 826) and the gateway table: from a peer's address to the hardware address of the first
// hop. On SLIP there is nothing to resolve.
#pragma once

#include "net/base/address.h"
#include "target.h"

namespace tarnel {

extern uint16_t gateway_count;

// Polls the stack for up to about five seconds for each address that it asks for. hw_out may be
// null, and is left alone on failure.
bool arp_resolve_hw(ip_addr ip, eth_addr* hw_out);
void arp_input(const pool_byte* packet);

// Adds a route from "gateway[,subnet[,mask]]", cutting the text at its commas; or, when text is
// null, a default route through gateway.
void arp_add_gateway_text(char* text, ip_addr gateway);

} // namespace tarnel
