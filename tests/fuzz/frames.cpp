// Frames from the input, into a stack that is busy with DHCP, a lookup and a connection. They are
// built on what the stack has just sent and get good checksums, so that they reach deep.
#include <fuzzer/FuzzedDataProvider.h>

#include "net/services/dns.h"
#include "net/sockets.h"
#include "net/startup.h"
#include "tests/support/network.h"

namespace tarnel::test {
namespace {

// Plays the network's other end. Every choice is drawn from one input, which use_the_stack() and
// the entry point share, so the order of the draws decides what a given input means. Once the
// input is used up the draws yield 0, which makes answer() behave correctly and add no frames of
// its own.
class adversary {
public:
    adversary(const uint8_t* data, size_t size) : input(data, size) {}

    uint8_t byte() {
        return input.ConsumeIntegral<uint8_t>();
    }

    // Called for every frame that the stack sends.
    void answer(const sent_frame& cause) {
        // With no input left there is nothing more to try, so the clock runs 16 times as fast as
        // at the start and the remaining waits end soon.
        if (input.remaining_bytes() == 0) world.ticks_per_idle_step = 32;
        // Three values in four bring the correct answer. Up to three crafted frames may follow in
        // either case.
        if (byte() % 4 != 3) behave(cause);
        for (int count = byte() % 4; count > 0; --count) {
            const uint32_t delay = byte() % 4;
            inject_frame(make_frame(cause), delay);
        }
    }

private:
    uint16_t word() {
        return input.ConsumeIntegral<uint16_t>();
    }

    // At most 255 bytes, and fewer when the input runs short.
    bytes blob() {
        return input.ConsumeBytes<uint8_t>(byte());
    }

    // The second form makes up to 1599 bytes out of three bytes of input, so large payloads do not
    // need a large input.
    bytes filler() {
        return byte() % 2 ? blob() : bytes(word() % 1600, 'x');
    }

    // Stays close to the value that the stack would accept: exact, off by -128 to 127, or off by
    // -4096 to 4095. The last case may be anywhere in the 32 bits.
    uint32_t near(uint32_t expected) {
        switch (byte() % 4) {
        case 0: return expected;
        case 1: return expected + static_cast<int8_t>(byte());
        case 2: return expected + static_cast<int16_t>(word()) / 8;
        default: return input.ConsumeIntegral<uint32_t>();
        }
    }

    // Continues the conversation from the peer's side: the ports are swapped, the sequence number
    // is the one that the stack has acknowledged, and the acknowledgement covers what it sent. Ten
    // bytes with a FIN at 100 are acknowledged with 111, as the FIN takes a number too.
    static segment reply_to(const segment& sent, uint8_t flags) {
        const uint32_t taken = sent.data.size() + (sent.flags & (SYN | FIN) ? 1 : 0);
        return {flags, sent.ack, sent.seq + taken,      {},
                8192,  {},       sent.destination_port, sent.source_port};
    }

    static datagram udp_reply(const segment& sent, const bytes& extra) {
        if (sent.destination_port == 53) {
            return udp_datagram(53, 997,
                                dns_answer(sent.data, {extra, dns_record(1, be32(host_ip))}));
        }
        // In a DHCP request the options begin at offset 240, behind the magic cookie. With option
        // 53 in front, its value is at 242: a REQUEST (3) is answered with an ACK (5), and other
        // types with an OFFER (2). Option 3B sets a rebinding time of 4 seconds, so that the lease
        // matters within a short run.
        const uint8_t type = sent.data.at(242) == 3 ? 5 : 2;
        return bootp_answer(sent.data, own_ip, bytes{53, 1, type} + hex("3B04 00000004") + extra);
    }

    // What a correct peer would do; the input decides whether it does.
    static void behave(const sent_frame& cause) {
        const segment& sent = cause.tcp;
        // A lookup gets a CNAME record without data in front of the address, which the stack has
        // to step over.
        if (cause.ip.protocol == UDP)
            return inject(udp_reply(sent, sent.source_port == 68 ? bytes{} : dns_record(5, {})));
        if (cause.ip.protocol != TCP) return;
        if (sent.flags == SYN) return inject(tcp_datagram(reply_to(sent, SYN | ACK)));
        // Data is acknowledged, while a segment without any, be it an ACK or a FIN, gets no reply.
        if (!sent.data.empty()) inject(tcp_datagram(reply_to(sent, ACK)));
    }

    datagram make_segment(const segment& sent) {
        segment content = reply_to(sent, byte());
        content.seq = near(content.seq);
        content.ack = near(content.ack);
        content.window = near(content.window);
        // The zeros fill up a short blob, so the options have either 12 bytes or none. The TCP
        // header length counts in units of four bytes and could not express an odd size.
        content.options = byte() % 4 == 3 ? slice(blob() + bytes(12), 0, 12) : bytes{};
        content.data = filler();
        return tcp_datagram(content);
    }

    datagram make_datagram(const sent_frame& cause) {
        switch (byte() % 5) {
        case 0:
            return cause.ip.protocol == UDP ? udp_reply(cause.tcp, blob())
                                            : make_segment(cause.tcp);
        case 1: return udp_datagram(word(), byte() % 2 ? cause.tcp.source_port : word(), filler());
        case 2: {
            // A beginning of the very datagram that the stack has sent lets the ICMP message refer
            // to a live connection.
            const bytes quoted = byte() % 2 ? slice(cause.ip.build(), 0, byte()) : filler();
            return icmp_datagram(byte() % 16, byte() % 16, near(host_ip), quoted);
        }
        case 3: {
            datagram piece{byte() % 2 ? UDP : ICMP, bytes(byte())};
            // With six possible ids, pieces from separate calls often belong to the same datagram.
            piece.id = 1 + byte() % 6;
            // The first byte gives the three flag bits, the second an offset of up to 255 units of
            // 8 bytes. 0x20 and 5 make 0x2005: more fragments follow, and this one starts at byte
            // 40.
            piece.fragment = (byte() & 0xE0) << 8 | byte();
            return piece;
        }
        default: return {byte(), blob(), near(host_ip), near(own_ip)};
        }
    }

    bytes make_frame(const sent_frame& cause) {
        switch (byte() % 8) {
        case 5: return arp_frame(byte() % 3, near(host_ip), near(own_ip));
        // The 60 zeros guarantee room for the longest header that the length field can state, 15
        // words of four bytes.
        case 6: return ip_frame(with_header_checksum(blob() + bytes(60)));
        case 7: return ip_frame(blob());
        default: return ip_frame(make_datagram(cause).build());
        }
    }

    FuzzedDataProvider input;
};

void use_the_stack(adversary& peer) {
    char name[dns_name_size] = "mail";
    if (peer.byte() % 2) resolve_host(name);
    if (peer.byte() % 4 == 3) resolve_reverse(host_ip, name);

    // 0x1900 is port 25 with its two bytes swapped into network order.
    const socket_address server{2, 0x1900, host_ip, {}};
    const native_int handle = s_socket(2, 1, 6);
    if (connect(handle, &server, sizeof server) == 0) {
        static uint8_t buffer[4096];
        for (int calls = peer.byte() % 8; calls > 0; --calls) {
            // At most 1 + 255 * 16 = 4081 bytes, which the buffer can hold.
            const int size = 1 + peer.byte() * 16;
            peer.byte() % 2 ? s_read(handle, buffer, size) : s_write(handle, buffer, size);
        }
    }
    s_close(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    show_console = false;
    adversary peer(data, size);
    // The input's first byte picks the kind of link, and the next one chooses between DHCP and a
    // fixed address.
    plug_in(peer.byte() % 2 ? pc::link_class::slip : pc::link_class::ethernet);
    world.ticks_per_idle_step = 2;
    network.on_tcp = network.on_udp = [&](const sent_frame& cause) { peer.answer(cause); };
    // Short timeouts let a run get through its failures within few steps.
    world.files["TARNEL.CFG"] = std::string(peer.byte() % 2 ? "MY_IP=DHCP\n" : static_address) +
                                "NAMESERVER=192.0.2.1\nSOCKDELAY=2\nBOOTPTO=2\nDOMAINTO=2\n"
                                "DATATIMEOUT=2\nINACTIVE=3\n";
    // A breakout would end up as an exception that nobody catches.
    if (net_startup() == startup_done) use_the_stack(peer);
    run_exit_handlers();
    return 0;
}

} // namespace tarnel::test
