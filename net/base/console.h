// Console output and the fatal stops. Text for the error stream goes to standard output too, so
// that one redirection captures the whole log, in order.
#pragma once

#include <stdio.h>

namespace tarnel {

// Like fprintf, fputs, putc and printf. On the two console streams a text is cut at 1023 bytes.
[[gnu::format(printf, 2, 3)]] int con_fprintf(FILE* stream, const char* format, ...);
int con_fputs(const char* text, FILE* stream);
int con_fputc(int character, FILE* stream);
[[gnu::format(printf, 1, 2)]] int con_printf(const char* format, ...);

int con_outs(const char* text);
int con_outhex(int byte);

enum breakout_code {
    breakout_connect = 32,
    breakout_read = 33,
    breakout_write = 34,
    breakout_close = 39,
    breakout_buffer = 41,
    breakout_buffer_closing = 42,
    breakout_frame_size = 48,
    breakout_string = 88,
    breakout_memory = 111,
};

// Stops the program over an internal failure of the named routine. The exit handlers run.
[[noreturn]] void breakout(const char* name, int code);
[[noreturn]] void breakout_call(const char* name, int code);
[[noreturn]] void out_of_memory(const char* file, const char* name);

} // namespace tarnel
