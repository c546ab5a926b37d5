#include "net/transport/socket_io.h"

#include "net/base/console.h"
#include "net/poll.h"
#include "net/transport/tcp_receive.h"
#include "net/transport/udp.h"

namespace tarnel {
namespace {

bool is_tcp(const stack_socket& s) {
    return s.protocol == protocol_tcp;
}

bool is_udp(const stack_socket& s) {
    return s.protocol == protocol_udp;
}

bool is_tcp_in(stack_socket& s, tcp_state state) {
    return is_tcp(s) && as_tcp(s).state == state;
}

void yield(const stack_socket& s) {
    if (s.idle_callback) s.idle_callback();
}

void skip_line_feed(stack_socket& s) {
    s.mode &= ~MODE_SKIP_LF;
    if (s.recv_buffer[0] != '\n' && s.recv_buffer[0] != '\0') return;
    if (s.rdatalen > s.maxrdatalen) breakout("sock_dataready", breakout_buffer);
    --s.rdatalen;
    // The whole buffer moves, so that a held TCP block keeps its distance.
    memmove(s.recv_buffer, s.recv_buffer + 1, s.maxrdatalen - 1);
}

bool line_is_ready(stack_socket& s) {
    const bool nothing_more_can_come = s.rdatalen == s.maxrdatalen ||
                                       is_tcp_in(s, tcp_state::LastAck) ||
                                       is_tcp_in(s, tcp_state::Closed);
    return nothing_more_can_come || memchr(s.recv_buffer, '\r', s.rdatalen) ||
           memchr(s.recv_buffer, '\n', s.rdatalen);
}

// One pass of a blocking write: the count taken, or -1 when none ever will be.
native_int write_pass(stack_socket& s, const uint8_t* rest, native_int length, native_int sent,
                      uint16_t push_flag) {
    if (is_udp(s)) {
        const native_int count = udp_send_datagram(s, rest, length, sent);
        return count > 0 ? count : -1;
    }
    // Unread data keep a Closed connection listed, and the poll would never report it gone.
    if (as_tcp(s).state == tcp_state::Closed) return -1;
    as_tcp(s).next_flags |= push_flag;
    return tcp_write_data(as_tcp(s), rest, length);
}

native_int end_of_pass(stack_socket& s, wait_test test) {
    const native_int answer = test ? test(s) : 0;
    if (answer == 0) yield(s);
    return answer;
}

native_int give_up(stack_socket& s, const char* reason, void (*end_socket)(stack_socket&)) {
    s.message = reason;
    end_socket(s);
    return wait_failed;
}

native_int await_open(stack_socket& s, wait_test test) {
    while (!is_tcp(s) || !tcp_is_established(s)) {
        if (!stack_wait_pass(s)) {
            sock_set_first_message(s, "Host refused connection");
            return wait_failed;
        }
        if (sock_deadline_passed(s)) return give_up(s, "Open timed out", sock_close_socket);
        if (const native_int answer = end_of_pass(s, test)) return answer;
        if (is_udp(s)) break;
    }
    return wait_done;
}

native_int await_data(stack_socket& s, wait_test test) {
    sock_flush_now(s);
    while (!sock_dataready(s)) {
        const bool open = stack_wait_pass(s);
        if (!open || sock_deadline_passed(s)) {
            // The very poll that ended the wait may have brought data.
            if (sock_dataready(s)) break;
            return open ? give_up(s, "Connection timed out", sock_close_socket) : wait_gone;
        }
        if (const native_int answer = end_of_pass(s, test)) return answer;
    }
    return wait_done;
}

native_int await_closed(stack_socket& s, wait_test test) {
    while (is_tcp(s)) {
        s.rdatalen = 0; // unread data would keep the connection from finishing
        if (!stack_wait_pass(s)) break;
        if (sock_deadline_passed(s)) return give_up(s, "Connection timed out", sock_abort_socket);
        if (const native_int answer = end_of_pass(s, test)) return answer;
    }
    return wait_gone;
}

native_int run_wait(native_int (*await)(stack_socket&, wait_test), stack_socket& s,
                    native_int seconds, wait_test test, native_int* status) {
    sock_set_deadline(s, seconds);
    const native_int result = await(s, test);
    if (status) *status = result;
    return result;
}

} // namespace

native_int sock_read_some(stack_socket& s, void* buffer, native_int max) {
    return is_udp(s) ? udp_read(s, buffer, max) : tcp_read(as_tcp(s), buffer, max);
}

native_int sock_read_datagram(stack_socket& s, void* buffer, native_int max) {
    const native_int count = sock_read_some(s, buffer, max);
    sock_read_some(s, nullptr, -1);
    return count;
}

native_int sock_dataready(stack_socket& s) {
    if (s.rdatalen == 0 || !(s.mode & MODE_LINE)) return s.rdatalen;
    if (s.mode & MODE_SKIP_LF) skip_line_feed(s);
    return line_is_ready(s) ? s.rdatalen : 0;
}

native_int sock_write_some(stack_socket& s, const void* data, native_int length) {
    if (is_tcp(s)) return tcp_write_data(as_tcp(s), data, length);
    return is_udp(s) ? udp_send_datagram(s, data, length, 0) : 0;
}

native_int sock_write_all(stack_socket& s, const void* data, native_int length) {
    if (s.protocol == 0) return 0;
    // Every acknowledgement resets the flags, but a push is meant for the whole write.
    const uint16_t push_flag = is_tcp(s) ? as_tcp(s).next_flags & tcp_psh : 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (native_int sent = 0; sent < length;) {
        const native_int count = write_pass(s, bytes + sent, length - sent, sent, push_flag);
        if (count < 0) return 0;
        sent += count;
        if (sent < length) yield(s);
        if (!stack_tick(&s)) return 0;
    }
    return length;
}

void sock_flush_now(stack_socket& s) {
    if (!is_tcp(s)) return;
    s.mode &= ~MODE_HOLD;
    tcp_flush_now(as_tcp(s));
}

void sock_close_socket(stack_socket& s) {
    if (is_udp(s)) return udp_close_socket(s);
    if (!is_tcp(s)) return;
    tcp_close_socket(as_tcp(s));
    stack_tick(&s);
}

void sock_abort_socket(stack_socket& s) {
    return is_tcp(s) ? tcp_abort_socket(as_tcp(s)) : udp_close_socket(s);
}

bool tcp_is_established(const stack_socket& s) {
    return static_cast<const tcp_socket&>(s).state > tcp_state::SynRcvd;
}

void sock_set_sturdiness(stack_socket& s, uint8_t limit) {
    s.sturdiness = limit;
    if (limit < s.icmp_errors) sock_abort_socket(s);
}

native_int sock_wait_open(stack_socket& s, native_int seconds, wait_test test, native_int* status) {
    return run_wait(await_open, s, seconds, test, status);
}

native_int sock_wait_data(stack_socket& s, native_int seconds, wait_test test, native_int* status) {
    return run_wait(await_data, s, seconds, test, status);
}

native_int sock_wait_closed(stack_socket& s, native_int seconds, wait_test test,
                            native_int* status) {
    return run_wait(await_closed, s, seconds, test, status);
}

} // namespace tarnel
