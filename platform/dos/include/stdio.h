// The part of <stdio.h> that the system calls: unbuffered text output to DOS handles.
// Formats know %s, %c, %d, %u and %%, with a width and a precision.
#pragma once

#include <stdarg.h>
#include <stddef.h>

struct FILE;

extern "C" {
extern FILE* const stdout;
extern FILE* const stderr;

int putc(int character, FILE* stream);
int fputs(const char* text, FILE* stream);
int puts(const char* text);

[[gnu::format(printf, 1, 2)]] int printf(const char* format, ...);
[[gnu::format(printf, 2, 0)]] int vfprintf(FILE* stream, const char* format, va_list arguments);
[[gnu::format(printf, 3, 4)]] int snprintf(char* to, size_t size, const char* format, ...);
[[gnu::format(printf, 3, 0)]] int vsnprintf(char* to, size_t size, const char* format,
                                            va_list arguments);
}
