#include "net/sockets.h"

namespace tarnel {

int tls_sock_read(int handle, void* buffer, int max) {
    return s_read(handle, buffer, max);
}

int tls_sock_write(int handle, const void* buffer, int length, int /*flags*/) {
    return s_write(handle, buffer, length);
}

int tls_sock_close(int handle) {
    return s_close(handle);
}

} // namespace tarnel
