/*
 * Finds the packet driver, learns its class, opens a handle for IP and, on Ethernet, one for ARP,
 * reads the hardware address, and later sends frames. Start-up must keep that order, since each
 * step uses the interrupt, class or handles that an earlier one stored. Requests go through
 * call_driver, and memory that the driver reads or writes is first lent to it. Incoming frames do
 * not pass through here: each handle is opened with the receiver's upcall, which the driver calls
 * itself.
 */
#include "net/link/packet_driver.h"

#include "net/base/console.h"
#include "net/link/driver_memory.h"

namespace tarnel {
namespace {

constexpr int first_vector = 0x60;
constexpr int last_vector = 0x80;
constexpr char signature[] = "PKT DRVR";
constexpr uint16_t signature_offset = 3;

enum driver_function : uint8_t {
    driver_info = 1,
    access_type = 2,
    release_type = 3,
    send_pkt = 4,
    get_address = 6,
};

constexpr uint16_t any_interface_type = 0xFFFF;
constexpr uint16_t last_interface_type = 127;
constexpr int send_attempts = 5;

constexpr uint8_t pkt_ip_type[] = {0x08, 0x00};
constexpr uint8_t pkt_arp_type[] = {0x08, 0x06};

uint16_t pkt_interrupt;
uint16_t pkt_ip_handle;
uint16_t pkt_arp_handle;
eth_addr pkt_hw_addr;

// The driver's results come back in the same registers that carried the request. A set carry flag
// means failure.
bool call_driver(driver_function function, uint8_t al, real_registers& registers) {
    registers.ax = make_word(function, al);
    registers.flags = driver_entry_flags;
    real_interrupt(pkt_interrupt, registers);
    return !(registers.flags & carry_flag);
}

bool find_driver() {
    // The loop counts in pkt_interrupt itself, so a match leaves the right interrupt number there
    // for call_driver.
    for (pkt_interrupt = first_vector; pkt_interrupt <= last_vector; ++pkt_interrupt) {
        char found[sizeof signature - 1];
        far_read(found, get_vector(pkt_interrupt) + signature_offset, sizeof found);
        if (memcmp(found, signature, sizeof found) == 0) return true;
    }
    con_outs("NO PACKET DRIVER FOUND.\n");
    return false;
}

struct access_result {
    bool granted;
    uint16_t handle;
    uint8_t error;
};

// A type length of 0 on SLIP asks for every packet, as there is no type to match. Of the result,
// handle has a meaning only when access was granted, and error only when it was refused.
access_result request_access(driver_buffer type, uint16_t interface_type) {
    const uint8_t* pattern = type == driver_buffer::arp_type ? pkt_arp_type : pkt_ip_type;
    real_registers registers{};
    registers.bx = interface_type;
    registers.cx = on_slip() ? 0 : sizeof pkt_ip_type;
    set_ds_si(registers, lend_to_driver(type, pattern, sizeof pkt_ip_type));
    set_es_di(registers, recv_upcall());
    const bool granted = call_driver(access_type, pkt_class, registers);
    return {granted, registers.ax, high_byte(registers.dx)};
}

bool release(uint16_t handle) {
    real_registers registers{};
    registers.bx = handle;
    return call_driver(release_type, 0, registers);
}

bool probe_class(uint16_t driver_class) {
    // This must be set before the requests, which pass pkt_class to the driver. It keeps the last
    // class tried, even when every type was refused.
    pkt_class = driver_class;
    for (uint16_t type = 1; type <= last_interface_type; ++type) {
        const access_result access = request_access(driver_buffer::ip_type, type);
        if (!access.granted) continue;
        // The handle was only a trial; open_handles asks again for the one that is kept.
        release(access.handle);
        return true;
    }
    return false;
}

bool learn_class() {
    real_registers registers{};
    if (!call_driver(driver_info, 0xFF, registers)) {
        // A driver that cannot name its class must accept both, and is then run as SLIP.
        if (probe_class(class_ethernet) && probe_class(class_slip)) return true;
        con_outs("ERROR initializing packet driver.\n");
        return false;
    }
    pkt_class = high_byte(registers.cx);
    // On SLIP the length stays 0, so a frame and its payload start at the same address.
    if (pkt_class == class_ethernet) link_header_len = ethernet_header_size;
    if (pkt_class == class_ethernet || pkt_class == class_slip) return true;
    con_outs("ERROR: only Ethernet or SLIP packet drivers allowed.\n");
    return false;
}

bool open_handles() {
    access_result access = request_access(driver_buffer::ip_type, any_interface_type);
    pkt_ip_handle = access.handle;
    if (access.granted && !on_slip()) {
        access = request_access(driver_buffer::arp_type, any_interface_type);
        pkt_arp_handle = access.handle;
        // A refused ARP handle also gives up the IP handle, so a failure here leaves neither open.
        if (!access.granted) release(pkt_ip_handle);
    }
    if (!access.granted) {
        con_outs("ERROR # 0x");
        con_outhex(access.error);
        con_outs(" accessing packet driver.\n");
    }
    return access.granted;
}

bool read_hw_addr() {
    real_registers registers{};
    registers.bx = pkt_ip_handle;
    registers.cx = sizeof pkt_hw_addr;
    set_es_di(registers, lend_to_driver(driver_buffer::hw_addr, &pkt_hw_addr, sizeof pkt_hw_addr));
    if (call_driver(get_address, 0, registers)) {
        fetch_from_driver(driver_buffer::hw_addr, &pkt_hw_addr, sizeof pkt_hw_addr);
        return true;
    }
    // Start-up fails at this point, so the handles are given back. On SLIP no ARP handle was ever
    // opened.
    if (!on_slip()) release(pkt_arp_handle);
    release(pkt_ip_handle);
    con_outs("ERROR reading ethernet address.\n");
    return false;
}

} // namespace

uint16_t pkt_class = class_ethernet;
uint16_t link_header_len;

const eth_addr* pkt_driver_init() {
    // The pool is set up before any handle is opened, because the driver may call the receiver as
    // soon as access is granted.
    if constexpr (real_mode) recv_pool_setup(0, recv_segment(), pool_slots, slot_data_size);
    const bool ready = find_driver() && learn_class() && open_handles() && read_hw_addr();
    return ready ? &pkt_hw_addr : nullptr;
}

// A failure on the ARP handle does not stop the IP handle from being released.
void pkt_release_handles() {
    if (!on_slip() && !release(pkt_arp_handle)) {
        con_outs("ERROR releasing packet driver for ARP.\n");
    }
    if (!release(pkt_ip_handle)) con_outs("ERROR releasing packet driver for IP.\n");
}

// The frame is lent once and its address serves all five attempts. The registers are filled in
// afresh each time because the driver's answer overwrites them.
int pkt_send(const uint8_t* frame, native_uint length) {
    const far_pointer address = lend_to_driver(driver_buffer::frame, frame, length);
    for (int attempt = 0; attempt < send_attempts; ++attempt) {
        real_registers registers{};
        registers.cx = length;
        set_ds_si(registers, address);
        if (call_driver(send_pkt, 0, registers)) return 0;
    }
    return 1;
}

} // namespace tarnel
