#include "net/transport/record.h"

namespace tarnel {

native_int sock_set_recv_buffer(stack_socket& s, uint8_t* buffer, native_int size) {
    if (size < 0) return 0;
    const bool given = buffer && size > 0;
    s.recv_buffer = given ? buffer : s.own_buffer;
    s.maxrdatalen = given ? size & 0xFFFF : socket_buffer_size;
    return s.maxrdatalen;
}

} // namespace tarnel
