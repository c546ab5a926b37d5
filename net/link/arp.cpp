/*
 * Finds the hardware address for an IP address in the cache, or asks for it by broadcast. While it
 * waits, the resolver polls the stack and relies on that to bring the reply to arp_input, which
 * completes the entry reserved for it. For an address off the subnet, the gateways whose routes
 * cover it are tried in table order. Since polling can start another resolution, entries may
 * change during any wait, and addresses found in the cache are copied out at once.
 */
#include "net/link/arp.h"

#include "net/base/clock.h"
#include "net/config/settings.h"
#include "net/link/link.h"
#include "net/link/packet_driver.h"
#include "net/poll.h"

namespace tarnel {
namespace {

constexpr uint16_t hardware_ethernet = 1;
constexpr uint16_t protocol_ipv4 = 0x0800;
constexpr uint16_t operation_request = 1;
constexpr uint16_t operation_reply = 2;

constexpr int cache_size = 40;
constexpr int max_gateways = 12;
constexpr int entry_life_seconds = 300;
constexpr int entry_grace_ticks = 100;
constexpr int resolve_seconds = 5;
constexpr int reply_wait_ticks = 4;

struct arp_packet {
    uint16_t operation;
    eth_addr sender_hw;
    ip_addr sender_ip;
    eth_addr target_hw;
    ip_addr target_ip;
};

struct arp_entry {
    ip_addr ip; // 0 in a free entry
    eth_addr hw;
    bool resolved;
    deadline expiry;
};

// The subnet must have no bits outside the mask, or the comparison in first_hop_hw can never
// succeed. A zero subnet with a zero mask matches every address.
struct route {
    ip_addr gateway;
    ip_addr subnet;
    ip_addr mask;
};

arp_entry arp_cache[cache_size];
// The place that was last taken by force from an entry still in use.
uint16_t arp_rotor;
route gateway_table[max_gateways]; // the most specific route first

bool parse_arp(const pool_byte* at, arp_packet& packet) {
    const uint16_t hardware = take16(at);
    const uint16_t protocol = take16(at);
    take16(at); // the two address lengths follow from the types
    // Values in braces are evaluated from left to right, so these reads follow the order of the
    // fields in the packet.
    packet = {take16(at), take_hw(at), take32(at), take_hw(at), take32(at)};
    return hardware == hardware_ethernet && protocol == protocol_ipv4;
}

void send_arp(const eth_addr& destination, const arp_packet& packet) {
    uint8_t* const start = link_format_frame(destination, frame_type::arp);
    uint8_t* at = start;
    put16(at, hardware_ethernet);
    put16(at, protocol_ipv4);
    put8(at, sizeof(eth_addr));
    put8(at, sizeof(ip_addr));
    put16(at, packet.operation);
    put_hw(at, packet.sender_hw);
    put32(at, packet.sender_ip);
    put_hw(at, packet.target_hw);
    put32(at, packet.target_ip);
    link_send_frame(at - start);
}

void arp_send_request(ip_addr ip) {
    send_arp(broadcast_hw_addr, {operation_request, my_hw_addr, my_ip_addr, {}, ip});
}

// With create, the result may be a place that still belongs to another address.
arp_entry* arp_cache_find(ip_addr ip, bool create) {
    // Free entries hold address 0, so a search for 0 must not match them.
    for (arp_entry& entry : arp_cache) {
        if (ip != 0 && entry.ip == ip) return &entry;
    }
    if (!create) return nullptr;
    for (arp_entry& entry : arp_cache) {
        // An expired entry keeps its place for another 100 ticks. When no place is free or that
        // old, the rotor takes the next one in turn, going from 39 back to 0.
        if (entry.ip == 0 || deadline_passed(entry.expiry + entry_grace_ticks)) return &entry;
    }
    arp_rotor = (arp_rotor + 1) % cache_size;
    return &arp_cache[arp_rotor];
}

const eth_addr* known_hw(ip_addr ip) {
    if (ip - my_ip_addr < multihomes) return &my_hw_addr;
    const arp_entry* entry = arp_cache_find(ip, false);
    return entry && entry->resolved ? &entry->hw : nullptr;
}

// Each round reserves the entry anew, in case another resolution took its place, and repeats the
// request. It then polls for four ticks, until five seconds have gone by in all.
const eth_addr* ask_for_hw(ip_addr ip) {
    if (ip == 0) return nullptr;
    for (const deadline limit = deadline_seconds(resolve_seconds); !deadline_passed(limit);) {
        // Its expiry keeps the entry from a resolution that starts inside the poll.
        *arp_cache_find(ip, true) = {ip, {}, false, limit};
        arp_send_request(ip);
        for (const deadline round = deadline_ticks(reply_wait_ticks); !deadline_passed(round);) {
            stack_tick(nullptr);
            if (const eth_addr* hw = known_hw(ip)) return hw;
        }
    }
    return nullptr;
}

bool on_own_subnet(ip_addr ip) {
    return ((ip ^ my_ip_addr) & netmask) == 0;
}

const eth_addr* first_hop_hw(ip_addr ip) {
    if (const eth_addr* hw = known_hw(ip)) return hw;
    if (on_own_subnet(ip)) return ask_for_hw(ip);

    for (int i = 0; i < gateway_count; ++i) {
        const route& way = gateway_table[i];
        // Under an all-ones netmask nothing is on the subnet, so the gateway is simply asked for.
        if (!on_own_subnet(way.gateway) && netmask != broadcast_ip_addr) continue;
        if ((ip & way.mask) != way.subnet) continue;
        if (const eth_addr* hw = known_hw(way.gateway)) return hw;
        // A silent gateway costs the full five seconds before the next matching route is tried.
        if (const eth_addr* hw = ask_for_hw(way.gateway)) return hw;
    }
    return nullptr;
}

char* cut_at_comma(char* text) {
    char* comma = strchr(text, ',');
    if (comma) *comma++ = '\0';
    return comma;
}

route parse_route(char* text) {
    // By the subnet's two top bits. The class-B mask is the same /23 as the default netmask.
    static constexpr ip_addr class_masks[] = {0xFF000000, 0xFF000000, 0xFFFFFE00, 0xFFFFFF00};
    char* subnet_text = cut_at_comma(text);
    if (!subnet_text) return {parse_dotted(text), 0, 0};
    const char* mask_text = cut_at_comma(subnet_text);
    const ip_addr subnet = parse_dotted(subnet_text);
    const ip_addr mask = mask_text ? parse_dotted(mask_text) : class_masks[subnet >> 30];
    return {parse_dotted(text), subnet, mask};
}

} // namespace

uint16_t gateway_count;

// On SLIP this succeeds without writing hw_out.
bool arp_resolve_hw(ip_addr ip, eth_addr* hw_out) {
    if (on_slip()) return true;
    const eth_addr* hw = first_hop_hw(ip);
    if (hw && hw_out) *hw_out = *hw;
    return hw != nullptr;
}

void arp_input(const pool_byte* packet) {
    arp_packet arp{};
    if (!parse_arp(packet, arp)) return;

    // Strangers get no entry, so broadcasts cannot crowd out our peers.
    if (arp_entry* entry = arp_cache_find(arp.sender_ip, false)) {
        *entry = {arp.sender_ip, arp.sender_hw, true, deadline_seconds(entry_life_seconds)};
    }
    if (arp.operation != operation_request || !is_own_address(arp.target_ip)) return;
    // The reply names the address that was asked for, which on a multihomed host need not be
    // my_ip_addr.
    send_arp(arp.sender_hw,
             {operation_reply, my_hw_addr, arp.target_ip, arp.sender_hw, arp.sender_ip});
}

void arp_add_gateway_text(char* text, ip_addr gateway) {
    const route added = text ? parse_route(text) : route{gateway, 0, 0};
    if (gateway_count >= max_gateways) return;
    int place = gateway_count++;
    // Smaller masks move down to make room, so default routes end up last and routes with equal
    // masks keep the order in which they were added. With masks /24 and 0 in the table, a /16
    // lands between them.
    for (; place > 0 && gateway_table[place - 1].mask < added.mask; --place) {
        gateway_table[place] = gateway_table[place - 1];
    }
    gateway_table[place] = added;
}

} // namespace tarnel
