// The socket layer: TCP stream sockets by handle, in the manner of BSD. The first request starts
// the stack. sock_delay limits the waits for a connection, for data and for a close. A handle
// outside the table stops the program.
#pragma once

#include "net/base/address.h"
#include "platform/program.h"

namespace tarnel {

constexpr native_int family_internet = 2;
constexpr native_int type_stream = 1;
constexpr native_int stream_protocol = 6;

struct socket_address {
    uint16_t family;
    uint16_t port; // in network order
    ip_addr address;
    uint8_t unused[8];
};

// Returns a handle, or -1 with errno EMFILE.
native_int s_socket(native_int domain, native_int type, native_int protocol);
// Returns 0, or -1 with errno EBADF. A handle may be connected again after s_close.
native_int connect(native_int handle, const socket_address* address, native_int length);
// Returns what is there, up to max bytes; -1 when nothing came or the connection has ended.
int16_t s_read(native_int handle, void* buffer, native_int max);
// Returns length once all is queued, 0 when the connection ended first, -1 without a connection.
int16_t s_write(native_int handle, const void* buffer, native_int length);
native_int s_close(native_int handle);

uint16_t s_next_port();

struct host_record {
    char* name;
    char** aliases;
    native_int address_type;
    native_int address_length;
    ip_addr** addresses; // in host order; the list ends with null
};

// Null when the name does not resolve. Every call refills the same record.
host_record* s_gethostbyname(char* name);

// TARNEL32 only: the transport of the TLS library.
int tls_sock_read(int handle, void* buffer, int max);
int tls_sock_write(int handle, const void* buffer, int length, int flags);
int tls_sock_close(int handle);

} // namespace tarnel
