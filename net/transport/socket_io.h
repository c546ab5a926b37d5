// Reading, writing, closing and waiting on a socket record, UDP or TCP alike. Nothing here blocks:
// whatever waits does so by polling the stack.
#pragma once

#include "net/transport/record.h"

namespace tarnel {

// A negative max takes everything, a null buffer drops it. Never waits.
native_int sock_read_some(stack_socket& s, void* buffer, native_int max);
// For UDP: what does not fit is dropped, lest it pass for the next datagram.
native_int sock_read_datagram(stack_socket& s, void* buffer, native_int max);
// The number of buffered bytes, or 0 while they do not count as ready.
native_int sock_dataready(stack_socket& s);

native_int sock_write_some(stack_socket& s, const void* data, native_int length);
// Returns length once every byte is queued or sent, or 0 when the socket went away first.
native_int sock_write_all(stack_socket& s, const void* data, native_int length);
void sock_flush_now(stack_socket& s);

void sock_close_socket(stack_socket& s);
void sock_abort_socket(stack_socket& s);
bool tcp_is_established(const stack_socket& s);
void sock_set_sturdiness(stack_socket& s, uint8_t limit);

// The results of a wait. Any other is the answer with which the caller's test ended it.
constexpr native_int wait_done = 0;
constexpr native_int wait_failed = -1; // the record's message says why
constexpr native_int wait_gone = 1;

using wait_test = native_int (*)(stack_socket& s);

// 0 seconds is no limit. test and status may be null; status gets a copy of the result.
native_int sock_wait_open(stack_socket& s, native_int seconds, wait_test test, native_int* status);
native_int sock_wait_data(stack_socket& s, native_int seconds, wait_test test, native_int* status);
native_int sock_wait_closed(stack_socket& s, native_int seconds, wait_test test,
                            native_int* status);

} // namespace tarnel
