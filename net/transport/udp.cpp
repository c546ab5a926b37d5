#include "net/transport/udp.h"

#include "net/base/checksum.h"
#include "net/base/console.h"
#include "net/base/numbers.h"
#include "net/config/settings.h"
#include "net/ip/icmp.h"
#include "net/link/arp.h"
#include "net/link/link.h"

namespace tarnel {
namespace {

constexpr int udp_header_size = 8;
constexpr int checksum_field = 6;
constexpr int longest_datagram_data = 0xFFFF - ip_header_size - udp_header_size;

struct udp_datagram {
    uint16_t source_port;
    uint16_t destination_port;
    uint16_t length; // header included
    uint16_t checksum;
};

// TCP advances ip_ident too, also between two fragments of one datagram.
uint16_t datagram_ident;

bool parse_udp(const ip_datagram& ip, udp_datagram& udp) {
    if (ip.payload_length < udp_header_size) return false;
    const pool_byte* at = ip.payload;
    udp = {take16(at), take16(at), take16(at), take16(at)};
    return udp.length >= udp_header_size && udp.length <= ip.payload_length;
}

// The checksum covers the whole datagram, not only the part that shares the header's frame.
void write_udp_header(uint8_t* header, const stack_socket& s, const ip_header& ip, const void* data,
                      native_int data_length) {
    const uint16_t length = udp_header_size + data_length;
    uint8_t* at = header;
    put16(at, s.own_port);
    put16(at, s.peer_port);
    put16(at, length);
    if (s.mode & MODE_NO_CHECKSUM) return;

    const uint16_t own_sum =
        fold_sum(inet_checksum(header, udp_header_size) +
                 inet_checksum(static_cast<const uint8_t*>(data), data_length));
    const uint16_t sum = pseudo_block_sum(make_pseudo_block(ip, length, own_sum));
    // A field of zero would mean that there is no checksum.
    store_checksum(header + checksum_field, sum == 0xFFFF ? 0 : sum);
}

bool takes_any_sender(ip_addr peer_ip) {
    return peer_ip == 0 || peer_ip == broadcast_ip_addr;
}

bool find_peer_hw(stack_socket& s, ip_addr peer_ip) {
    if (!takes_any_sender(peer_ip)) return arp_resolve_hw(peer_ip, &s.peer_hw);
    s.peer_hw = broadcast_hw_addr;
    return true;
}

stack_socket* find_connected(const ip_datagram& ip, const udp_datagram& udp) {
    for (stack_socket* s = udp_socket_list; s; s = s->next) {
        if (s->peer_port != 0 && s->own_port == udp.destination_port &&
            s->peer_port == udp.source_port && s->peer_ip == ip.source &&
            (ip.destination & netmask) == (s->own_ip & netmask)) {
            return s;
        }
    }
    return nullptr;
}

stack_socket* find_listener(const ip_datagram& ip, const udp_datagram& udp) {
    stack_socket* s = udp_socket_list;
    while (s && !(takes_any_sender(s->peer_ip) && s->own_port == udp.destination_port)) s = s->next;
    if (s && s->peer_ip == 0) {
        s->peer_ip = ip.source;
        s->peer_port = udp.source_port;
        if (!is_broadcast(ip.destination)) s->own_ip = ip.destination;
    }
    return s;
}

void deliver(stack_socket& s, const ip_datagram& ip, const udp_datagram& udp) {
    const pseudo_block pseudo =
        make_pseudo_block(ip, udp.length, inet_checksum(ip.payload, udp.length));
    if (udp.checksum != 0 && pseudo_block_sum(pseudo) != checksum_good) return;

    const pool_byte* data = ip.payload + udp_header_size;
    const uint16_t length = udp.length - udp_header_size;
    if (length == 0 || s.rdatalen != 0) return;
    if (s.data_handler) {
        s.data_handler(s, data, length, pseudo, ip.payload);
        return;
    }
    s.rdatalen = min(length, s.maxrdatalen);
    copy_from_pool(s.recv_buffer, data, s.rdatalen);
}

} // namespace

bool udp_open_socket(udp_socket& s, uint16_t own_port, ip_addr peer_ip, uint16_t peer_port,
                     data_function handler) {
    sock_prepare(s, sizeof s, protocol_udp, own_port);
    if (peer_ip != 0 && !find_peer_hw(s, peer_ip)) return false;
    s.peer_ip = peer_ip;
    s.peer_port = peer_port;
    s.data_handler = handler;
    sock_link(udp_socket_list, s);
    return true;
}

void udp_close_socket(stack_socket& s) {
    sock_set_first_message(s, "UDP Close called");
    sock_unlink(udp_socket_list, s);
}

native_int udp_send_datagram(stack_socket& s, const void* data, native_int length,
                             native_int offset) {
    if (length < 0 || int{length} > longest_datagram_data - offset) return 0;
    if (s.peer_hw == eth_addr{} && !find_peer_hw(s, s.peer_ip)) return 0;

    const bool first = offset == 0;
    const int header_size = first ? udp_header_size : 0;
    const int room = bounded_mss() - ip_header_size - header_size;
    const int whole_units = room - room % fragment_unit;
    const int piece = length <= (first ? room : whole_units) ? length : whole_units;

    if (first) datagram_ident = ++ip_ident;
    ip_header ip{s.own_ip, s.peer_ip, protocol_udp, transport_ttl, datagram_ident};
    ip.more_fragments = piece < length;
    ip.fragment_offset = first ? 0 : udp_header_size + offset;

    uint8_t* const payload = ip_begin(s.peer_hw);
    if (first) write_udp_header(payload, s, ip, data, length);
    memcpy(payload + header_size, data, piece);
    ip_send(payload, header_size + piece, ip);
    return piece;
}

native_int udp_read(stack_socket& s, void* buffer, native_int max) {
    const native_int count = sock_take_buffered(s, buffer, max);
    if (count <= 0 || s.rdatalen == 0) return count;
    if (count + s.rdatalen > s.maxrdatalen) breakout("udp_read", breakout_buffer);
    memmove(s.recv_buffer, s.recv_buffer + count, s.rdatalen);
    return count;
}

void udp_input(const ip_datagram& ip) {
    // Until BOOTP/DHCP has given this host an address, any address may be meant for it.
    const bool to_one_host = my_ip_addr != 0 && !is_broadcast(ip.destination);
    udp_datagram udp{};
    if ((to_one_host && !is_own_address(ip.destination)) || !parse_udp(ip, udp)) return;

    stack_socket* s = find_connected(ip, udp);
    if (!s) s = find_listener(ip, udp);
    if (s) return deliver(*s, ip, udp);
    if (to_one_host) icmp_send_port_unreachable(ip);
}

} // namespace tarnel
