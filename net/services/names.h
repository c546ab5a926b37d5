// This machine's host name and domain name.
#pragma once

#include "platform/program.h"

namespace tarnel {

// With length 0 these return the name itself, or null when there is none. Otherwise they copy it
// into buffer, which needs length + 1 bytes; a longer name gives the empty text.
char* get_host_name(char* buffer, native_uint length);
char* get_domain_name(char* buffer, native_uint length);

// The text is not copied, and must stay for the rest of the run.
void set_host_name(char* name);
void set_domain_name(char* name);

} // namespace tarnel
