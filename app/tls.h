// TARNEL32 only: the binding to OpenSSL. One context serves the run; every connection attempt gets
// an object of its own, with the socket layer for its transport.
#pragma once

#include <openssl/ssl.h>

namespace tarnel {

// A connection object on a socket-layer handle that will accept no certificate but smtp_host's.
// Null when any part of that cannot be set up. Freeing it leaves the socket open.
SSL* tls_new(int handle);
void tls_cleanup();

// Feeds the random generator from the seed file and from local values, and renews the file.
void seed_prng();
void seed_prng_if_needed();

} // namespace tarnel
