// The scripted network: neighbours that answer ARP, a record of all that the system sends, and
// small servers for it to talk to.
#pragma once

#include <deque>
#include <set>

#include "tests/support/packets.h"

namespace tarnel::test {

struct scripted_network {
    std::vector<sent_frame> sent; // all but ARP
    std::vector<sent_frame> arp_sent;
    std::set<uint32_t> absent; // addresses that answer no ARP request
    std::function<void(const sent_frame&)> on_tcp;
    std::function<void(const sent_frame&)> on_udp;
};

extern scripted_network network;

constexpr char static_address[] = "MY_IP=192.0.2.10\nNETMASK=255.255.255.0\n";

// power_on, with the network plugged in.
void plug_in(pc::link_class kind = pc::link_class::ethernet);
// Starts the stack with a static address and these further lines of configuration.
void start_stack(const std::string& lines = "");

void inject(const datagram& packet, uint32_t delay = 0);
// Injects, and polls the stack once.
void deliver(const datagram& packet);
void poll();
// Polls once in each of so many ticks.
void run_for(uint32_t ticks);

constexpr uint32_t seconds(uint32_t count) {
    return count * 1165 / 64;
}

// A well-behaved TCP host for one connection at a time. It never retransmits.
class tcp_host {
public:
    tcp_host();
    tcp_host(const tcp_host&) = delete;
    virtual ~tcp_host() = default;

    // Each call goes out in segments of its own, delay ticks after the window allows.
    void send(const std::string& data, uint32_t delay = 0);
    void close();

    std::string received;
    bool reading = true; // otherwise it answers with a closed window
    bool client_closed = false;
    int connections = 0;
    uint16_t client_port = 0;
    std::function<bool(const segment&)> loses;

protected:
    virtual void on_connect() {}
    virtual void on_data() {}

private:
    void on_segment(const segment& arrived);
    void transmit(uint8_t flags, const std::string& data = "", uint32_t delay = 0);
    void pump();

    std::deque<std::pair<std::string, uint32_t>> waiting;
    uint16_t port = 0;
    uint32_t next_out = 0;
    uint32_t next_in = 0;
    uint32_t window_end = 0;
    bool closing = false;
    bool fin_sent = false;
};

class mail_host : public tcp_host {
public:
    // By verb, or "greeting", "user", "password" or "end". A '|' splits a reply into segments.
    std::map<std::string, std::string> replies = {
        {"greeting", "220 ready\r\n"},
        {"HELO", "250 hello\r\n"},
        {"EHLO", "250-hello\r\n250 AUTH LOGIN\r\n"},
        {"AUTH", "334 VXNlcm5hbWU6\r\n"},
        {"user", "334 UGFzc3dvcmQ6\r\n"},
        {"password", "235 welcome\r\n"},
        {"MAIL", "250 sender ok\r\n"},
        {"RCPT", "250 recipient ok\r\n"},
        {"DATA", "354 go on\r\n"},
        {"end", "250 queued\r\n"},
        {"QUIT", "221 bye\r\n"},
    };
    std::vector<std::string> commands;
    std::vector<std::string> texts; // as they came, up to the line end before the closing dot

protected:
    void on_connect() override;
    void on_data() override;

private:
    void answer(const std::string& step);

    std::string expecting;
    size_t parsed = 0;
};

// A reply to a BOOTP or DHCP request, from host_ip.
datagram bootp_answer(const bytes& request, uint32_t address, const bytes& options);
// An answer that repeats the query's question and adds these records.
bytes dns_answer(const bytes& query, const std::vector<bytes>& records, uint16_t flags = 0x8180);
bytes dns_record(uint16_t type, const bytes& data, uint16_t record_class = 1);

} // namespace tarnel::test
