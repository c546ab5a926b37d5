#include "net/startup.h"

#include "net/base/console.h"
#include "net/config/reader.h"
#include "net/config/settings.h"
#include "net/link/arp.h"
#include "net/link/link.h"
#include "net/services/bootp.h"
#include "net/transport/tcp.h"
#include "platform/dos.h"

namespace tarnel {
namespace {

bool stack_started;
bool stack_init_done;

// Where automatic ports start: from 1024 to 1535, changing every seven seconds.
uint16_t first_local_port() {
    uint32_t ticks = 0;
    far_read(&ticks, tick_source, sizeof ticks);
    return (ticks >> 7 & 0x1FF) + 0x400;
}

} // namespace

int stack_init() {
    if (stack_init_done) return startup_done;
    stack_init_done = true;
    if (link_init() != 0) return startup_no_driver;

    gateway_count = 0;
    nameserver_count = 0;
    cookie_server_count = 0;
    *host_name = '\0';
    link_free_frame(nullptr);
    tick_source = bios_tick_count;
    next_tcp_port = next_udp_port = first_local_port();
    return startup_done;
}

void stack_shutdown() {
    while (tcp_socket_list) tcp_abort_socket(as_tcp(*tcp_socket_list));
    link_release();
    stack_init_done = false;
}

void net_exit_handler() {
    if (stack_started) stack_shutdown();
    stack_started = false;
}

int net_startup() {
    if (stack_started) return startup_done;
    if (const int code = stack_init(); code != startup_done) return code;
    stack_started = true;
    dos::atexit(net_exit_handler);

    const int config = cfg_read(nullptr);
    // One of the lost lines may be the one that keeps the password from going out in the clear.
    if (config == cfg_read_error) return startup_bad_config;
    if (config == cfg_not_found) {
        address_mode = address_from_server;
        con_outs("Configuring through BOOTP/DHCP.\n");
    }
    if (address_mode != 0 && bootp_configure() != 0) {
        con_outs("BOOTP/DHCP failed.\n");
        return startup_no_address;
    }
    // The resolver complains about this placeholder, and only if a name has to be looked up.
    if (nameserver_count == 0) nameservers[nameserver_count++] = 0;
    return startup_done;
}

void net_startup_or_exit() {
    const int code = net_startup();
    if (code == startup_done) return;
    dos::sleep(stop_pause_seconds);
    dos::exit(code);
}

} // namespace tarnel
