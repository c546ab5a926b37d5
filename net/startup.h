// Starting the stack: packet driver, configuration file, BOOTP/DHCP; and shutting it down when the
// program ends.
#pragma once

namespace tarnel {

// These double as exit codes.
constexpr int startup_done = 0;
constexpr int startup_no_driver = 1;
constexpr int startup_bad_config = 1;
constexpr int startup_no_address = 3;

// Does its work once; later calls return startup_done.
int net_startup();
void net_startup_or_exit();
void net_exit_handler();

int stack_init();
// Aborts every TCP connection and releases the packet driver.
void stack_shutdown();

} // namespace tarnel
