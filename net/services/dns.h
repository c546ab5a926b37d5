// The resolver. A lookup runs inside its caller's call, polling the stack while it waits; the
// stack itself never starts one. Names are cut at their first line end, in place.
#pragma once

#include "net/base/address.h"
#include "net/services/dns_message.h"

namespace tarnel {

// The address of a name or of dotted text, 0 when there is none.
ip_addr resolve_host(char* name);
ip_addr dns_resolve(char* name);

// out needs dns_name_size bytes.
bool resolve_reverse(ip_addr address, char* out);
bool dns_reverse(ip_addr address, char* out);

// One lookup across all servers: first with the domain appended, then as the name stands.
bool dns_query_server(char* name, uint16_t type, dns_taker take, void* out);

} // namespace tarnel
