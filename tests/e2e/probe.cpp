// Uses the stack on the Linux layer without the mail sender.
//   probe frame ip|arp HEX   broadcasts a frame and prints the first one to come back
//   probe stream NAME PORT   sends the file "outgoing" over TCP, then reads into "incoming"
#include <cstdio>
#include <fstream>
#include <string>

#include "net/base/clock.h"
#include "net/config/settings.h"
#include "net/link/link.h"
#include "net/services/dns.h"
#include "net/sockets.h"
#include "net/startup.h"

namespace tarnel {
namespace {

int exchange_frames(frame_type type, const std::string& digits) {
    if (stack_init() != startup_done) return 1;
    const int size = static_cast<int>(digits.size() / 2);
    // Repeated, because a device drops what the kernel sends in the moment that it comes up.
    for (int attempt = 0; attempt < 20; ++attempt) {
        uint8_t* at = link_format_frame(broadcast_hw_addr, type);
        for (size_t i = 0; i < digits.size(); i += 2)
            *at++ = std::stoi(digits.substr(i, 2), nullptr, 16);
        link_send_frame(size);
        for (const deadline limit = deadline_seconds(1); !deadline_passed(limit);) {
            frame_type answer_type{};
            const pool_byte* answer = link_poll_frame(answer_type);
            if (!answer) continue;
            for (int i = 0; i < size; ++i) std::printf("%02x", answer[i]);
            return answer_type == type ? 0 : 2;
        }
    }
    return 2;
}

int exchange_files(char* name, uint16_t port) {
    const native_int handle = s_socket(family_internet, type_stream, stream_protocol);
    char own[dotted_text_size];
    std::printf("address %s\n", ip_to_dotted(own, my_ip_addr));
    const socket_address server{family_internet, host_to_net16(port), resolve_host(name), {}};
    if (connect(handle, &server, sizeof server) != 0) return 1;

    char piece[30000];
    std::ifstream outgoing("outgoing", std::ios::binary);
    while (const auto count = outgoing.read(piece, sizeof piece).gcount()) {
        if (s_write(handle, piece, count) != count) return 2;
    }
    std::ofstream incoming("incoming", std::ios::binary);
    for (int count = 0; (count = s_read(handle, piece, sizeof piece)) > 0;)
        incoming.write(piece, count);
    return s_close(handle);
}

} // namespace
} // namespace tarnel

int main(int argc, char** argv) {
    using namespace tarnel;
    if (argc != 4) return 64;
    if (std::string(argv[1]) == "stream") return exchange_files(argv[2], std::stoi(argv[3]));
    return exchange_frames(std::string(argv[2]) == "arp" ? frame_type::arp : frame_type::ip,
                           argv[3]);
}
