// The poll, the only place where the stack makes progress. Every wait calls it, and it may run
// inside itself when a handler has to wait.
#pragma once

#include "platform/program.h"

namespace tarnel {

struct stack_socket;

// Handles every frame that has arrived and runs the timers. Returns the record's protocol, which
// is 0 once its connection is finished, or 1 without a record; always 0 after the lease has ended.
native_int stack_tick(stack_socket* s);

// A poll on behalf of a wait that the user may break off. Returns whether the socket is still open.
bool stack_wait_pass(stack_socket& s);

} // namespace tarnel
