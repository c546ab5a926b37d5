// The byte stream under the SMTP session: the plain socket, or in TARNEL32 TLS once it is started.
#pragma once

#include "net/sockets.h"

namespace tarnel {

extern native_int smtp_socket;

// A failure is not reported: it shows in the next read.
void transport_write(const char* bytes, int count);
// Returns the count, or 0 or less when nothing came or the connection has ended.
int transport_read(char* buffer, int max);
void transport_close();

// TARNEL32 only. Runs the handshake; from then until transport_close nothing passes in plain,
// even if it failed.
bool transport_start_tls(bool retry);

} // namespace tarnel
