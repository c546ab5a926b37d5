// A TCP record whose peer the test plays by hand, segment by segment.
#pragma once

#include "net/transport/socket_io.h"
#include "net/transport/tcp.h"
#include "tests/support/fixture.h"

namespace tarnel::test {

// Sequence numbers in tests count from each side's first data byte.
struct Connection : Machine {
    static constexpr uint16_t own_port = 2000;
    static constexpr uint16_t peer_port = 25;
    static constexpr uint32_t peer_base = 0xFFFFFF00; // so that the numbers soon wrap

    void open(const std::string& configuration = "") {
        plug_in();
        start_stack(configuration);
        ASSERT_TRUE(tcp_open_active(s, own_port, host_ip, peer_port, handler));
        own_base = network.sent.back().tcp.seq + 1;
    }

    void establish(const std::string& configuration = "", const bytes& options = {}) {
        open(configuration);
        arrive({SYN | ACK, ~0U, 0, {}, 8192, options});
        ASSERT_EQ(s.state, tcp_state::Established);
        network.sent.clear();
    }

    datagram from_peer(segment content) const {
        content.seq += peer_base;
        content.ack += own_base;
        content.source_port = peer_port;
        content.destination_port = own_port;
        return tcp_datagram(content);
    }

    void arrive(const segment& content) const {
        deliver(from_peer(content));
    }

    // The peer's bytes from first up to end.
    void arrive_data(uint32_t first, uint32_t end, uint8_t flags = ACK, uint32_t ack = 0) const {
        arrive({flags, first, ack, slice(pattern(end), first)});
    }

    int write(size_t size) {
        return sock_write_some(s, pattern(size).data(), size);
    }

    bytes read(int max = 4096) {
        bytes data(max);
        data.resize(sock_read_some(s, data.data(), max));
        return data;
    }

    // What has been sent since the last call, as in "AP 0+10 ack 5".
    std::vector<std::string> output() const {
        std::vector<std::string> lines;
        for (const sent_frame& frame : network.sent) {
            std::string line;
            for (const auto& [flag, letter] :
                 {std::pair{SYN, 'S'}, {RST, 'R'}, {FIN, 'F'}, {ACK, 'A'}, {PSH, 'P'}}) {
                if (frame.tcp.flags & flag) line += letter;
            }
            line += " " + std::to_string(static_cast<int32_t>(frame.tcp.seq - own_base));
            if (!frame.tcp.data.empty()) line += "+" + std::to_string(frame.tcp.data.size());
            if (frame.tcp.flags & ACK) line += " ack " + std::to_string(frame.tcp.ack - peer_base);
            lines.push_back(line);
        }
        network.sent.clear();
        return lines;
    }

    uint32_t ticks_until_finished(uint32_t limit = seconds(300)) const {
        uint32_t ticks = 0;
        for (; s.protocol != 0 && ticks < limit; ++ticks) run_for(1);
        return ticks;
    }

    tcp_socket s{};
    data_function handler = nullptr;
    uint32_t own_base = 0;
};

} // namespace tarnel::test
