// What tells TARNEL from TARNEL32: widths, names and the few texts that carry the name.
// Where a whole routine differs it has a *_16 and a *_32 source file instead.
#pragma once

#include <stdint.h>

namespace tarnel {

#if TARNEL_BITS == 16

constexpr bool real_mode = true;
using native_int = int16_t;
using native_uint = uint16_t;

constexpr char program_name[] = "TARNEL";
constexpr char program_word[] = "tarnel";
constexpr char version_text[] = "0.17b (TARNEL)";
constexpr char banner_format[] = "TARNEL v%.5s initializing . . .  Date:  %s\n";

#elif TARNEL_BITS == 32

constexpr bool real_mode = false;
using native_int = int32_t;
using native_uint = uint32_t;

constexpr char program_name[] = "TARNEL32";
constexpr char program_word[] = "tarnel32";
constexpr char version_text[] = "0.17b (TARNEL32)";
constexpr char banner_format[] = "TARNEL32 v%.5s initializing . . . Date:  %s\n";

#else
#error "TARNEL_BITS must be 16 or 32"
#endif

// How long a last message stays on the screen before the program ends.
constexpr unsigned stop_pause_seconds = 15;

} // namespace tarnel
