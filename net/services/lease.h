// Keeps a DHCP lease: counts it down, and asks for a new one each time half of the rest has gone.
// It has no timer of its own; the stack's poll calls it.
#pragma once

namespace tarnel {

// True once the lease has run out, and from then on.
bool dhcp_lease_check();

} // namespace tarnel
