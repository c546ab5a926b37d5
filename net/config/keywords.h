// The keys of the configuration file and what each does with its value.
#pragma once

#include "net/base/address.h"

namespace tarnel {

// Applies one line. Both texts may be changed; a name that is no keyword is ignored.
void cfg_keyword(char* name, char* value);

// Reads a hardware address, with or without colons, and returns the text behind it and its comma.
// Bytes that the text does not reach stay as they were.
const char* cfg_parse_mac(const char* text, eth_addr& hw);

} // namespace tarnel
