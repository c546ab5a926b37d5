// The head that UDP and TCP socket records share, their two lists, and own ports. A record belongs
// to its user: the stack links and unlinks it but never allocates or frees one.
#pragma once

#include "net/base/clock.h"
#include "net/ip/header.h"

namespace tarnel {

constexpr int socket_buffer_size = 2048;

constexpr uint16_t MODE_LINE = 0x0001;        // data are ready only as whole lines
constexpr uint16_t MODE_NO_CHECKSUM = 0x0002; // UDP
constexpr uint16_t MODE_PUSH = 0x0004;        // TCP: send every write at once
constexpr uint16_t MODE_SKIP_LF = 0x2000;     // line mode: drop a leading LF or NUL, once
constexpr uint16_t MODE_HOLD = 0x4000;        // TCP: queue the next write without sending

struct stack_socket;

using idle_function = void (*)();
// Takes arriving data in place of the receive buffer. TCP goes by the count that it returns.
using data_function = native_int (*)(stack_socket& s, const pool_byte* data, uint16_t length,
                                     const pseudo_block& pseudo_header, const pool_byte* header);

struct stack_socket {
    stack_socket* next;
    uint16_t protocol;   // 0 once a TCP connection is finished
    const char* message; // why the socket ended; always a fixed text
    idle_function idle_callback;
    uint8_t sturdiness; // ICMP errors tolerated
    uint8_t icmp_errors;
    uint16_t mode;
    deadline timeout;
    data_function data_handler;
    eth_addr peer_hw;
    ip_addr peer_ip;
    uint16_t peer_port;
    ip_addr own_ip;
    uint16_t own_port;
    native_int rdatalen; // unread bytes at the head of recv_buffer
    uint16_t maxrdatalen;
    uint8_t* recv_buffer;
    uint8_t own_buffer[socket_buffer_size];
};

// Newest first.
extern stack_socket* udp_socket_list;
extern stack_socket* tcp_socket_list;

extern idle_function default_yield;
extern native_uint next_udp_port;
extern native_uint next_tcp_port;
extern native_uint ip_ident;

// 0 asks for an automatic port, 1 and 65535 for a privileged one; any other is taken as it is.
uint16_t find_free_port(uint16_t port, bool tcp);
// A zero or null argument leaves its counter out.
void set_next_ports(uint16_t tcp_port, uint16_t udp_port);
void get_next_ports(uint16_t* tcp_port, uint16_t* udp_port);

// Clears a record of the given size and sets up its own side.
void sock_prepare(stack_socket& s, uint16_t size, uint8_t protocol, uint16_t own_port);
void sock_link(stack_socket*& list, stack_socket& s);
// The record keeps its own link, so that a walk which stands on it can go on.
void sock_unlink(stack_socket*& list, stack_socket& s);

// Takes up to max buffered bytes (all, when max is negative) into buffer, or drops them when that
// is null. The rest is left where it lies: closing the gap is up to the caller.
native_int sock_take_buffered(stack_socket& s, void* buffer, native_int max);

// With a null record this sets default_yield. Returns 0.
int sock_set_yield(stack_socket* s, idle_function callback);
void sock_set_mode(stack_socket& s, uint16_t mode);
void sock_set_deadline(stack_socket& s, native_int seconds);
bool sock_deadline_passed(const stack_socket& s);
// TARNEL32 only, and only before data can arrive. Returns the capacity now in use.
native_int sock_set_recv_buffer(stack_socket& s, uint8_t* buffer, native_int size);

void sock_set_first_message(stack_socket& s, const char* text);
const char* sock_error_text(const stack_socket& s);

} // namespace tarnel
