/*
 * Plays the far side of the wire. Each frame that the stack sends goes to on_frame, which answers
 * ARP, records the rest and passes TCP and UDP to the current hooks. tcp_host keeps one
 * connection's sequence numbers and a queue of data that pump sends as the client's window allows;
 * mail_host cuts what arrives into commands and looks up a scripted reply. Answers are only
 * injected, so they wait on the wire until the hardware next runs. plug_in clears the hooks, so it
 * has to come before a host is made.
 */
#include "tests/support/network.h"

#include <algorithm>

#include "net/poll.h"
#include "net/startup.h"

namespace tarnel::test {
namespace {

void on_frame(const bytes& raw) {
    const sent_frame frame(raw);
    if (!frame.arp.empty()) {
        network.arp_sent.push_back(frame);
        const uint32_t wanted = number(frame.arp, 24, 4);
        if (number(frame.arp, 6, 2) == 1 && !network.absent.count(wanted)) {
            inject_frame(arp_frame(2, wanted, number(frame.arp, 14, 4)));
        }
        return;
    }
    network.sent.push_back(frame);
    if (frame.ip.fragment != 0) return;
    if (frame.ip.protocol == TCP && network.on_tcp) network.on_tcp(frame);
    if (frame.ip.protocol == UDP && network.on_udp) network.on_udp(frame);
}

} // namespace

scripted_network network;

void plug_in(pc::link_class kind) {
    // power_on replaces world, so the frame hook has to be set after it.
    power_on(kind);
    restart_identifications();
    network = {};
    world.on_frame_sent = on_frame;
}

void start_stack(const std::string& lines) {
    world.files["TARNEL.CFG"] = static_address + lines;
    insist(net_startup() == startup_done, "the stack did not start");
}

void inject(const datagram& packet, uint32_t delay) {
    inject_frame(ip_frame(packet.build()), delay);
}

void deliver(const datagram& packet) {
    inject(packet);
    poll();
}

void poll() {
    // Restarts the count of quiet turns, so that the clock does not step within this poll.
    advance_clock(0);
    pc::interrupt_time();
    stack_tick(nullptr);
}

void run_for(uint32_t ticks) {
    for (; ticks > 0; --ticks) {
        advance_clock(1);
        poll();
    }
}

tcp_host::tcp_host() {
    network.on_tcp = [this](const sent_frame& frame) {
        if (!loses || !loses(frame.tcp)) on_segment(frame.tcp);
    };
}

void tcp_host::send(const std::string& data, uint32_t delay) {
    waiting.emplace_back(data, delay);
    pump();
}

void tcp_host::close() {
    closing = true;
    pump();
}

void tcp_host::on_segment(const segment& arrived) {
    if (arrived.flags == SYN) {
        ++connections;
        waiting.clear();
        closing = fin_sent = client_closed = false;
        port = arrived.destination_port;
        client_port = arrived.source_port;
        next_in = arrived.seq + 1;
        window_end = next_out = 0xFFFFF000; // so that the numbers soon wrap
        transmit(SYN | ACK);
        return on_connect();
    }
    if (arrived.source_port != client_port || (arrived.flags & RST)) return;
    window_end = arrived.ack + arrived.window;
    // Bytes of this segment that are already in: with next_in 100, a segment of 15 bytes from 90
    // gives 10, and the last 5 are new. One from 120 wraps to a huge count, so data behind a gap
    // is dropped until it is sent again.
    const size_t known = next_in - arrived.seq;
    const bool fresh = reading && known < arrived.data.size();
    if (fresh) {
        received += as_text(slice(arrived.data, known));
        next_in += arrived.data.size() - known;
    }
    // A FIN counts once all data before it is in; a repeated one no longer matches next_in and is
    // just acknowledged.
    if ((arrived.flags & FIN) && arrived.seq + arrived.data.size() == next_in) {
        ++next_in;
        client_closed = closing = true;
    }
    if (!arrived.data.empty() || (arrived.flags & FIN)) transmit(ACK);
    if (fresh) on_data();
    pump();
}

void tcp_host::transmit(uint8_t flags, const std::string& data, uint32_t delay) {
    const uint16_t window = reading ? 8192 : 0;
    inject(tcp_datagram({flags, next_out, next_in, text(data), window, {}, port, client_port}),
           delay);
    next_out += data.size() + (flags & (SYN | FIN) ? 1 : 0);
}

void tcp_host::pump() {
    while (!waiting.empty()) {
        auto& [data, delay] = waiting.front();
        // The signed difference holds across a wrap and goes negative if the window shrinks. While
        // there is no room the method returns, so a FIN waits until the queue is empty.
        const int room = std::min(static_cast<int32_t>(window_end - next_out), 1360);
        if (room <= 0) return;
        if (!data.empty()) transmit(ACK, data.substr(0, room), delay);
        data.erase(0, room);
        if (data.empty()) waiting.pop_front();
    }
    if (closing && !fin_sent) transmit(FIN | ACK);
    fin_sent = closing;
}

void mail_host::on_connect() {
    // received is kept across connections, so parsing starts behind what earlier ones left.
    parsed = received.size();
    answer("greeting");
}

void mail_host::on_data() {
    for (;;) {
        const std::string terminator = expecting == "end" ? "\r\n.\r\n" : "\r\n";
        const size_t end = received.find(terminator, parsed);
        if (end == std::string::npos) return;
        const std::string unit = received.substr(parsed, end - parsed);
        parsed = end + terminator.size();
        (expecting == "end" ? texts : commands).push_back(unit);
        answer(expecting.empty() ? unit.substr(0, 4) : std::string(expecting));
    }
}

void mail_host::answer(const std::string& step) {
    const std::string reply = replies.count(step) ? replies[step] : "500 what?\r\n";
    const bool goes_on = reply.rfind('3', 0) == 0;
    // Only a reply that begins with 3 makes the next unit something other than a command: AUTH
    // leads to user, user to password, DATA to the text.
    expecting = !goes_on ? "" : step == "DATA" ? "end" : step == "AUTH" ? "user" : "password";

    uint32_t delay = 0;
    for (size_t first = 0; first < reply.size(); delay += 3) {
        const size_t end = std::min(reply.find('|', first), reply.size());
        send(reply.substr(first, end - first), delay);
        first = end + 1;
    }
    if (step == "QUIT") close();
}

datagram bootp_answer(const bytes& request, uint32_t address, const bytes& options) {
    const bytes message =
        bytes{2} + slice(request, 1, 15) + be32(address) + slice(request, 20, 220);
    return udp_datagram(67, 68, message + options + hex("FF"), host_ip, own_ip);
}

bytes dns_answer(const bytes& query, const std::vector<bytes>& records, uint16_t flags) {
    bytes answer =
        slice(query, 0, 2) + be16(flags) + be16(1) + be16(records.size()) + slice(query, 8);
    for (const bytes& record : records) answer = answer + record;
    return answer;
}

bytes dns_record(uint16_t type, const bytes& data, uint16_t record_class) {
    // C00C points back to the name at byte 12, where the question begins.
    return hex("C00C") + be16(type) + be16(record_class) + be32(60) + be16(data.size()) + data;
}

} // namespace tarnel::test
