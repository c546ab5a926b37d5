// Arriving TCP segments: matching, resets, the round-trip estimate and the state machine.
#pragma once

#include "net/ip/header.h"

namespace tarnel {

void tcp_handler(const ip_datagram& ip);

} // namespace tarnel
