#include "net/base/console.h"

#include <stdarg.h>
#include <string.h>

#include "net/base/numbers.h"
#include "platform/dos.h"
#include "platform/program.h"

namespace tarnel {
namespace {

constexpr int longest_text = 1023;

bool is_console(FILE* stream) {
    return stream == stdout || stream == stderr;
}

[[gnu::format(printf, 1, 0)]] int write_console(const char* format, va_list arguments) {
    char text[longest_text + 1];
    const int count = vsnprintf(text, sizeof text, format, arguments);
    if (count < 0) return -1;
    fputs(text, stdout);
    return min(count, longest_text);
}

} // namespace

int con_fprintf(FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int count =
        is_console(stream) ? write_console(format, arguments) : vfprintf(stream, format, arguments);
    va_end(arguments);
    return count;
}

int con_fputs(const char* text, FILE* stream) {
    if (!is_console(stream)) return fputs(text, stream);
    if (con_fprintf(stream, "%s", text) < 0) return -1;
    return *text ? static_cast<signed char>(text[strlen(text) - 1]) : 0;
}

int con_fputc(int character, FILE* stream) {
    if (!is_console(stream)) return putc(character, stream);
    return con_fprintf(stream, "%c", character) < 0 ? -1 : character;
}

int con_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int count = write_console(format, arguments);
    va_end(arguments);
    return count;
}

int con_outs(const char* text) {
    return con_fputs(text, stderr);
}

int con_outhex(int byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    con_fprintf(stderr, "%c", digits[byte >> 4 & 0xF]);
    return con_fprintf(stderr, "%c", digits[byte & 0xF]);
}

void breakout(const char* name, int code) {
    con_fprintf(stderr, "%s:  breakout( ) called from:  %.60s( ).  Program terminating . . .",
                program_word, name);
    dos::sleep(stop_pause_seconds);
    con_fprintf(stderr, "\n");
    dos::exit(code & 0xFF);
}

void breakout_call(const char* name, int code) {
    breakout(name, code);
}

void out_of_memory(const char* file, const char* name) {
    con_fprintf(stderr, "%s:  %.40s %.40s:  Out of memory.\n", program_word, file, name);
    breakout(name, breakout_memory);
}

} // namespace tarnel
