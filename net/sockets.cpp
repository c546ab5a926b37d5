#include "net/sockets.h"

#include <errno.h>

#include "net/base/console.h"
#include "net/base/memory.h"
#include "net/base/numbers.h"
#include "net/base/strings.h"
#include "net/base/wire.h"
#include "net/config/settings.h"
#include "net/poll.h"
#include "net/services/dns.h"
#include "net/startup.h"
#include "net/transport/socket_io.h"
#include "net/transport/tcp.h"

namespace tarnel {
namespace {

constexpr int socket_slots = 16;
constexpr native_int first_local_port = 1099;
constexpr native_int last_local_port = 5999;

constexpr native_uint connection_size = 4300;
static_assert(sizeof(tcp_socket) <= connection_size);

struct sock_slot {
    native_int domain;
    native_int type;
    native_int protocol;
    tcp_socket* connection;
    bool in_use;
};

sock_slot sock_table[socket_slots];
bool sock_init_pending = true;
native_int next_local_port = first_local_port;

ip_addr host_address;
ip_addr* host_addresses[] = {&host_address, nullptr};
host_record host_entry = {nullptr, nullptr, family_internet, sizeof(ip_addr), host_addresses};

void s_init() {
    if (!sock_init_pending) return;
    sock_init_pending = false;
    net_startup_or_exit();
}

sock_slot& slot_of(native_int handle, const char* caller, breakout_code code) {
    if (handle < 0 || handle >= socket_slots) breakout(caller, code);
    return sock_table[handle];
}

int16_t fail(int error) {
    errno = error;
    return -1;
}

native_int run_wait(decltype(sock_wait_open)& wait, tcp_socket& s) {
    const native_int result = wait(s, sock_delay, nullptr, nullptr);
    if (result == wait_failed) con_fprintf(stderr, "ZORVEK:  %s\n", sock_error_text(s));
    return result;
}

void release_connection(sock_slot& slot) {
    // A wait can end with the record still listed, and the stack must not keep a freed one.
    if (slot.connection && slot.connection->protocol != 0) tcp_abort_socket(*slot.connection);
    capfree(slot.connection);
    slot.connection = nullptr;
}

} // namespace

native_int s_socket(native_int domain, native_int type, native_int protocol) {
    s_init();
    if (domain != family_internet || type != type_stream) return fail(EMFILE);
    if (protocol != stream_protocol && protocol != 0) return fail(EMFILE);
    for (native_int handle = 0; handle < socket_slots; ++handle) {
        sock_slot& slot = sock_table[handle];
        if (slot.in_use) continue;
        slot = {domain, type, stream_protocol, slot.connection, true};
        return handle;
    }
    return fail(EMFILE);
}

uint16_t s_next_port() {
    if (next_local_port > last_local_port) next_local_port = first_local_port;
    return next_local_port++;
}

native_int connect(native_int handle, const socket_address* address, native_int /*length*/) {
    sock_slot& slot = slot_of(handle, "connect", breakout_connect);
    if (address->family != slot.domain || slot.domain != family_internet) return fail(EBADF);

    release_connection(slot);
    slot.connection = static_cast<tcp_socket*>(capmalloc(connection_size));
    tcp_socket& s = *slot.connection;
    if (!tcp_open_active(s, s_next_port(), address->address, net_to_host16(address->port),
                         nullptr)) {
        return fail(EBADF);
    }
    sock_set_mode(s, 0);
    if (run_wait(sock_wait_open, s) == wait_done) return 0;
    release_connection(slot);
    return fail(EBADF);
}

int16_t s_read(native_int handle, void* buffer, native_int max) {
    tcp_socket* s = slot_of(handle, "s_read", breakout_read).connection;
    if (!s) return fail(EBADF);
    if (run_wait(sock_wait_data, *s) != wait_done) return -1;
    return tarnel::max<native_int>(sock_read_some(*s, buffer, max), 0);
}

int16_t s_write(native_int handle, const void* buffer, native_int length) {
    tcp_socket* s = slot_of(handle, "s_write", breakout_write).connection;
    return s ? sock_write_all(*s, buffer, length) : fail(EBADF);
}

native_int s_close(native_int handle) {
    sock_slot& slot = slot_of(handle, "s_close", breakout_close);
    if (slot.connection && stack_tick(slot.connection)) {
        sock_close_socket(*slot.connection);
        run_wait(sock_wait_closed, *slot.connection);
    }
    slot.in_use = false;
    release_connection(slot);
    return 0;
}

host_record* s_gethostbyname(char* name) {
    s_init();
    const ip_addr address = resolve_host(name);
    if (address == 0) return nullptr;
    if (name != host_entry.name) HTSACopy(&host_entry.name, name);
    host_address = address;
    return &host_entry;
}

} // namespace tarnel
