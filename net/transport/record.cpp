#include "net/transport/record.h"

#include "net/config/settings.h"
#include "rmpool/segment_guard.h"

namespace tarnel {
namespace {

constexpr uint16_t first_automatic_port = 1024;
constexpr uint16_t last_automatic_port = 0x7E01;
constexpr uint16_t first_privileged_port = 513;
constexpr int ports_tried = 510;
constexpr size_t longest_error_text = 79;

bool port_in_use(const stack_socket* list, uint16_t port) {
    for (; list; list = list->next) {
        if (list->own_port == port) return true;
    }
    return false;
}

uint16_t take_automatic_port(native_uint& counter) {
    const uint16_t port = counter;
    counter = port >= last_automatic_port ? first_automatic_port : port + 1;
    return port;
}

} // namespace

stack_socket* udp_socket_list;
stack_socket* tcp_socket_list;
idle_function default_yield;
native_uint next_udp_port = first_automatic_port;
native_uint next_tcp_port = first_automatic_port;
native_uint ip_ident;

uint16_t find_free_port(uint16_t port, bool tcp) {
    if (port > 1 && port < 0xFFFF) return port;
    port = port == 0 ? take_automatic_port(tcp ? next_tcp_port : next_udp_port)
                     : first_privileged_port;
    const stack_socket* list = tcp ? tcp_socket_list : udp_socket_list;
    for (int tried = 0; tried < ports_tried && port_in_use(list, port); ++tried) ++port;
    return port;
}

void set_next_ports(uint16_t tcp_port, uint16_t udp_port) {
    if (tcp_port) next_tcp_port = tcp_port;
    if (udp_port) next_udp_port = udp_port;
}

void get_next_ports(uint16_t* tcp_port, uint16_t* udp_port) {
    if (tcp_port) *tcp_port = next_tcp_port;
    if (udp_port) *udp_port = next_udp_port;
}

void sock_prepare(stack_socket& s, uint16_t size, uint8_t protocol, uint16_t own_port) {
    if constexpr (real_mode) segment_wrap_check(far_pointer_to(&s), size);
    const bool tcp = protocol == protocol_tcp;
    sock_unlink(tcp ? tcp_socket_list : udp_socket_list, s);
    memset(&s, 0, size);
    s.recv_buffer = s.own_buffer;
    s.maxrdatalen = sizeof s.own_buffer;
    s.protocol = protocol;
    s.own_port = find_free_port(own_port, tcp);
    s.own_ip = my_ip_addr;
}

void sock_link(stack_socket*& list, stack_socket& s) {
    s.idle_callback = default_yield;
    s.next = list;
    list = &s;
}

void sock_unlink(stack_socket*& list, stack_socket& s) {
    for (stack_socket** link = &list; *link; link = &(*link)->next) {
        if (*link != &s) continue;
        *link = s.next;
        return;
    }
}

native_int sock_take_buffered(stack_socket& s, void* buffer, native_int max) {
    if (s.rdatalen <= 0) return s.rdatalen;
    const native_int count = max < 0 || max > s.rdatalen ? s.rdatalen : max;
    if (buffer) memcpy(buffer, s.recv_buffer, count);
    s.rdatalen -= count;
    return count;
}

int sock_set_yield(stack_socket* s, idle_function callback) {
    (s ? s->idle_callback : default_yield) = callback;
    return 0;
}

void sock_set_mode(stack_socket& s, uint16_t mode) {
    s.mode = (s.mode & ~(MODE_LINE | MODE_NO_CHECKSUM)) | mode;
}

void sock_set_deadline(stack_socket& s, native_int seconds) {
    s.timeout = deadline_or_zero(seconds);
}

bool sock_deadline_passed(const stack_socket& s) {
    return armed_and_passed(s.timeout);
}

void sock_set_first_message(stack_socket& s, const char* text) {
    if (!s.message) s.message = text;
}

const char* sock_error_text(const stack_socket& s) {
    return s.message && strlen(s.message) <= longest_error_text ? s.message : nullptr;
}

} // namespace tarnel
