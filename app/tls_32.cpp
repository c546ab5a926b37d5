/*
 * Builds OpenSSL connection objects that run over the socket layer and check the host's
 * certificate. The first tls_new creates the shared context and the BIO method through
 * make_context; each call then makes a connection, sets the name or address to expect, and
 * attaches a BIO that carries the socket handle as its data. tls_cleanup frees the shared parts
 * and is registered to run at exit. The seeding functions work on the library's random generator
 * and need no connection.
 */
#include "app/tls.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <openssl/rand.h>

#include "net/base/numbers.h"
#include "net/config/settings.h"
#include "net/sockets.h"
#include "platform/dos.h"

namespace tarnel {
namespace {

constexpr int seed_file_name_size = 256;
constexpr long seed_file_bytes = 1024;
// A generator that is still not content after this many is broken, and the handshake will fail.
constexpr int max_seed_rounds = 1024;

SSL_CTX* tls_ctx;
BIO_METHOD* socket_method;

// A socket-layer handle is no file descriptor, so SSL_set_fd cannot be used. This transport never
// asks for a retry: whatever the socket layer reports is final.
int handle_of(BIO* bio) {
    return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

int read_socket(BIO* bio, char* buffer, int max) {
    // Larger requests are cut to 32767 bytes; the returned count tells OpenSSL how much was really
    // moved.
    return tls_sock_read(handle_of(bio), buffer, min(max, INT16_MAX));
}

int write_socket(BIO* bio, const char* bytes, int count) {
    return tls_sock_write(handle_of(bio), bytes, min(count, INT16_MAX), 0);
}

long control_socket(BIO* /*bio*/, int command, long /*number*/, void* /*pointer*/) {
    // OpenSSL flushes its transport during the handshake and takes 0 for a failure. Nothing is
    // buffered here, so a flush succeeds at once; other commands get 0 as unsupported.
    return command == BIO_CTRL_FLUSH;
}

bool attach_socket(SSL* connection, int handle) {
    BIO* bio = BIO_new(socket_method);
    if (!bio) return false;
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(handle)));
    // A BIO refuses reads and writes until its init flag is set.
    BIO_set_init(bio, 1);
    // The connection takes over the single reference to bio, though it serves both directions, so
    // SSL_free releases it as well.
    SSL_set_bio(connection, bio, bio);
    return true;
}

bool make_context() {
    SSL_library_init();
    tls_ctx = SSL_CTX_new(SSLv23_client_method());
    socket_method = BIO_meth_new(BIO_TYPE_SOURCE_SINK, "socket layer");
    if (!tls_ctx || !socket_method || !SSL_CTX_set_default_verify_paths(tls_ctx)) {
        // tls_new tests tls_ctx alone, so a half-finished set-up must not leave it behind. With
        // both pointers null again, the next call starts afresh.
        tls_cleanup();
        return false;
    }
    SSL_CTX_set_options(tls_ctx, SSL_OP_ALL);
    // Without a callback, a certificate chain that fails verification ends the handshake.
    SSL_CTX_set_verify(tls_ctx, SSL_VERIFY_PEER, nullptr);
    BIO_meth_set_read(socket_method, read_socket);
    BIO_meth_set_write(socket_method, write_socket);
    BIO_meth_set_ctrl(socket_method, control_socket);
    dos::atexit(tls_cleanup);
    return true;
}

bool expect_smtp_host(SSL* connection) {
    X509_VERIFY_PARAM* check = SSL_get0_param(connection);
    // The length 0 makes the library measure the name itself.
    if (!is_dotted(smtp_host)) return X509_VERIFY_PARAM_set1_host(check, smtp_host, 0) == 1;
    // The resolver takes brackets and blanks; the library does not.
    char address[dotted_text_size];
    return X509_VERIFY_PARAM_set1_ip_asc(check, ip_to_dotted(address, parse_dotted(smtp_host))) ==
           1;
}

void feed(uint32_t value) {
    RAND_seed(&value, sizeof value);
}

} // namespace

SSL* tls_new(int handle) {
    if (!tls_ctx && !make_context()) return nullptr;
    SSL* connection = SSL_new(tls_ctx);
    if (connection && expect_smtp_host(connection) && attach_socket(connection, handle)) {
        return connection;
    }
    // Also reached with a null connection, which SSL_free ignores.
    SSL_free(connection);
    return nullptr;
}

void tls_cleanup() {
    SSL_CTX_free(tls_ctx);
    tls_ctx = nullptr;
    BIO_meth_free(socket_method);
    socket_method = nullptr;
}

void seed_prng() {
    char name_buffer[seed_file_name_size];
    const char* seed_file = RAND_file_name(name_buffer, sizeof name_buffer);
    const bool have_file = seed_file && *seed_file;
    if (have_file) RAND_load_file(seed_file, seed_file_bytes);
    feed(time(nullptr));
    feed(getpid());

    uint32_t drawn = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&drawn), sizeof drawn);
    srand48(drawn);
    for (int round = 0; round < max_seed_rounds && RAND_status() == 0; ++round) feed(lrand48());
    // Written last, so that the next run starts from what the newly fed generator puts out.
    if (have_file) RAND_write_file(seed_file);
}

void seed_prng_if_needed() {
    if (RAND_status() == 0) seed_prng();
}

} // namespace tarnel
