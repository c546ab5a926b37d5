// The stack's contact with the packet driver: finding it, holding its handles, sending frames.
#pragma once

#include "net/base/address.h"
#include "platform/program.h"

namespace tarnel {

constexpr uint16_t class_ethernet = 1;
constexpr uint16_t class_slip = 6;
constexpr uint16_t ethernet_header_size = 14;

extern uint16_t pkt_class;
extern uint16_t link_header_len;

inline bool on_slip() {
    return pkt_class == class_slip;
}

// Returns the interface's hardware address, or null after saying what went wrong.
const eth_addr* pkt_driver_init();
void pkt_release_handles();
// Returns 0 on success, 1 if the driver keeps refusing.
int pkt_send(const uint8_t* frame, native_uint length);

} // namespace tarnel
