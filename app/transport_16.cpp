/*
 * Passes the session's bytes straight to and from the socket layer, with no TLS between.
 */
#include "app/transport.h"

namespace tarnel {

native_int smtp_socket;

void transport_write(const char* bytes, int count) {
    s_write(smtp_socket, bytes, count);
}

int transport_read(char* buffer, int max) {
    return s_read(smtp_socket, buffer, max);
}

void transport_close() {
    s_close(smtp_socket);
}

} // namespace tarnel
