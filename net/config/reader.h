// Finds the configuration file and splits it into names and values for cfg_keyword.
#pragma once

namespace tarnel {

constexpr int cfg_not_found = -1;
constexpr int cfg_read_error = -2; // in the file itself or in one that it includes

// Reads the named file, or with null the first that the search finds. Returns 0, or one of the two
// failures.
int cfg_read(const char* path);
// Changes the name that the search tries first. The text is not copied.
void cfg_set_name(const char* name);
// The INCLUDE directive. A leading "?" makes the file optional.
void cfg_include(const char* value);

} // namespace tarnel
