/*
 * Routes the session's bytes to the plain socket until transport_start_tls is called, and to the
 * TLS connection object from then on. transport_close resets both state variables, so the next
 * connection starts in plain again.
 */
#include "app/transport.h"

#include "app/tls.h"

namespace tarnel {
namespace {

bool tls_started;
SSL* tls_conn; // null after the start only when the library could not make one

} // namespace

native_int smtp_socket;

void transport_write(const char* bytes, int count) {
    if (!tls_started) s_write(smtp_socket, bytes, count);
    if (tls_conn) SSL_write(tls_conn, bytes, count);
}

int transport_read(char* buffer, int max) {
    if (!tls_started) return s_read(smtp_socket, buffer, max);
    return tls_conn ? SSL_read(tls_conn, buffer, max) : -1;
}

void transport_close() {
    s_close(smtp_socket);
    SSL_free(tls_conn);
    tls_conn = nullptr;
    tls_started = false;
}

bool transport_start_tls(bool retry) {
    // Set before anything can fail; otherwise the QUIT that callmta sends after a failed handshake
    // would go out in plain.
    tls_started = true;
    tls_conn = tls_new(smtp_socket);
    if (!tls_conn) return false;
    // Must come before SSL_connect, which settles the protocol version.
    if (retry) SSL_set_options(tls_conn, SSL_OP_NO_TLSv1);
    seed_prng_if_needed();
    return SSL_connect(tls_conn) > 0;
}

} // namespace tarnel
