/*
 * Builds IP, TCP, UDP, ICMP and ARP packets byte by byte and takes sent frames apart again. Byte
 * strings are joined with operator+, and slice and number read them back in network order. To
 * build, a transport helper fills in its own checksum and datagram::build then adds the IP header.
 * To decode, sent_frame strips the link header, and decode_ip and decode_transport check lengths
 * and checksums; a bad one ends the run through insist.
 */
#include "tests/support/packets.h"

#include <algorithm>

namespace tarnel::test {
namespace {

uint16_t identifications;

// The ones' complement sum of big-endian words; an odd last byte counts as a high half. Carries
// are folded back in, so 0x1FFFE becomes 0xFFFF, which is also what data with a right checksum in
// it sums to.
uint16_t sum_of(const bytes& data) {
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i) sum += i % 2 ? data[i] : data[i] << 8;
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return sum;
}

datagram decode_ip(const bytes& packet) {
    insist(packet.size() >= 20 && packet[0] == 0x45, "sent a malformed IP header");
    insist(sum_of(slice(packet, 0, 20)) == 0xFFFF, "sent a bad IP checksum");
    // The header's length may be shorter than the packet, as Ethernet pads short frames; what lies
    // beyond it is cut off.
    const size_t length = number(packet, 2, 2);
    insist(length >= 20 && length <= packet.size(), "sent a bad IP length");
    datagram decoded{packet[9], slice(packet, 20, length - 20), number(packet, 12, 4),
                     number(packet, 16, 4)};
    decoded.tos = packet[1];
    decoded.id = number(packet, 4, 2);
    decoded.fragment = number(packet, 6, 2);
    decoded.ttl = packet[8];
    return decoded;
}

segment decode_transport(const datagram& whole) {
    const bytes& payload = whole.payload;
    const bool unsummed = whole.protocol == UDP && number(payload, 6, 2) == 0;
    const bytes summed = whole.protocol == ICMP ? payload : whole.pseudo_header() + payload;
    insist(unsummed || sum_of(summed) == 0xFFFF, "sent a bad transport checksum");

    segment decoded;
    decoded.source_port = number(payload, 0, 2);
    decoded.destination_port = number(payload, 2, 2);
    // The upper four bits count words of 4 bytes: 0x60 / 16 * 4 is 24, a header with 4 bytes of
    // options.
    const size_t header_length = whole.protocol == TCP ? payload.at(12) / 16 * 4 : 8;
    decoded.data = slice(payload, header_length);
    if (whole.protocol != TCP) return decoded;
    decoded.seq = number(payload, 4, 4);
    decoded.ack = number(payload, 8, 4);
    decoded.flags = payload[13];
    decoded.window = number(payload, 14, 2);
    decoded.options = slice(payload, 20, header_length - 20);
    return decoded;
}

} // namespace

bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bytes hex(const std::string& digits) {
    bytes data;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A pair of digits takes two steps, one here and one in the loop, so a blank may stand
        // between pairs but not within one.
        if (digits[i] != ' ') data.push_back(std::stoi(digits.substr(i++, 2), nullptr, 16));
    }
    return data;
}

bytes text(const std::string& characters) {
    return {characters.begin(), characters.end()};
}

std::string as_text(const bytes& data) {
    return {data.begin(), data.end()};
}

bytes be16(uint16_t value) {
    return {high_byte(value), low_byte(value)};
}

bytes be32(uint32_t value) {
    return be16(value >> 16) + be16(value);
}

bytes slice(const bytes& data, size_t first, size_t count) {
    first = std::min(first, data.size());
    // Clamping count to what is left, rather than adding it to first, keeps the default SIZE_MAX
    // from overflowing.
    return {data.data() + first, data.data() + first + std::min(count, data.size() - first)};
}

uint32_t number(const bytes& data, size_t first, size_t size) {
    uint32_t value = 0;
    // at() throws if the field runs past the end, where slice would just come out short.
    for (size_t i = first; i < first + size; ++i) value = value << 8 | data.at(i);
    return value;
}

bytes pattern(size_t size) {
    bytes data(size);
    // The extra i / 251 shifts each round: byte 0 is 0 and byte 256 is 1, so data that slips by
    // 256 bytes differs.
    for (size_t i = 0; i < size; ++i) data[i] = i + i / 251;
    return data;
}

bytes with_checksum(bytes data, size_t field, const bytes& pseudo_header) {
    // Data too short to hold the field stays as it is, which lets truncated packets be built.
    if (field + 2 > data.size()) return data;
    data[field] = data[field + 1] = 0;
    const uint16_t checksum = ~sum_of(pseudo_header + data);
    data[field] = high_byte(checksum);
    data[field + 1] = low_byte(checksum);
    return data;
}

bytes with_header_checksum(const bytes& packet) {
    const size_t header_length = (packet[0] & 15) * size_t{4};
    return with_checksum(slice(packet, 0, header_length), 10) + slice(packet, header_length);
}

bytes hw_of(uint32_t address) {
    return hex("02 00") + be32(address);
}

bytes own_hw_bytes() {
    return {own_hw.begin(), own_hw.end()};
}

bytes datagram::build() const {
    const size_t header_length = 20 + options.size();
    // With id 0 each build takes a new number: the first is 1, which goes out as the bytes 01 00.
    // Options have to fill whole words of 4 bytes.
    const bytes header = bytes{static_cast<uint8_t>(0x40 | header_length / 4), tos} +
                         be16(header_length + payload.size()) +
                         be16(id ? id : __builtin_bswap16(++identifications)) + be16(fragment) +
                         bytes{ttl, protocol, 0, 0} + be32(source) + be32(destination) + options;
    return with_checksum(header, 10) + payload;
}

bytes datagram::pseudo_header() const {
    return be32(source) + be32(destination) + be16(protocol) + be16(payload.size());
}

datagram tcp_datagram(const segment& content) {
    const auto data_offset = static_cast<uint8_t>((20 + content.options.size()) / 4 << 4);
    datagram whole{TCP, be16(content.source_port) + be16(content.destination_port) +
                            be32(content.seq) + be32(content.ack) +
                            bytes{data_offset, content.flags} + be16(content.window) + be32(0) +
                            content.options + content.data};
    // The sum covers the addresses too, so a caller that changes them later has to compute it
    // anew.
    whole.payload = with_checksum(whole.payload, 16, whole.pseudo_header());
    return whole;
}

datagram udp_datagram(uint16_t source_port, uint16_t destination_port, const bytes& data,
                      uint32_t source, uint32_t destination) {
    datagram whole{
        UDP, be16(source_port) + be16(destination_port) + be16(8 + data.size()) + be16(0) + data,
        source, destination};
    whole.payload = with_checksum(whole.payload, 6, whole.pseudo_header());
    return whole;
}

datagram icmp_datagram(uint8_t type, uint8_t code, uint32_t rest, const bytes& data) {
    return {ICMP, with_checksum(bytes{type, code, 0, 0} + be32(rest) + data, 2)};
}

bytes arp_frame(uint16_t operation, uint32_t sender, uint32_t target) {
    return own_hw_bytes() + hw_of(sender) + hex("0806 0001 0800 06 04") + be16(operation) +
           hw_of(sender) + be32(sender) + bytes(6) + be32(target);
}

bytes ip_frame(const bytes& packet) {
    return link_is_slip() ? packet : own_hw_bytes() + hw_of(host_ip) + hex("0800") + packet;
}

void restart_identifications() {
    identifications = 0;
}

sent_frame::sent_frame(const bytes& frame) : raw(frame), tick(world.ticks) {
    insist(frame.size() <= 1514, "sent an overlong frame");
    if (!link_is_slip()) {
        insist(frame.size() >= 60 && slice(frame, 6, 6) == own_hw_bytes(), "sent a bad frame");
        hw_destination = slice(frame, 0, 6);
        if (number(frame, 12, 2) == 0x0806) {
            arp = slice(frame, 14, 28);
            return;
        }
    }
    ip = decode_ip(slice(frame, link_is_slip() ? 0 : 14));
    // A fragment carries only part of what the transport checksum covers, so its payload stays
    // undecoded.
    if (ip.fragment == 0) tcp = decode_transport(ip);
}

} // namespace tarnel::test
