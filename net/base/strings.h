// Text routines: strings that live on the heap, splitting, cutting, and comparing in any case.
#pragma once

#include <stddef.h>

namespace tarnel {

// A string variable is null or owns a block from capmalloc. Both return its new value.
char* HTSACopy(char** dest, const char* src);
// The old text moves, so src cannot be a part of it.
char* HTSACat(char** dest, const char* src);

// Splits the next blank-separated or double-quoted field off in place; null when none is left.
char* next_field(char** cursor);

// Ends the text at its first line end.
char* strip_crlf(char* text);

// Copies at most limit characters and terminates them.
void copy_text(char* to, const char* from, size_t limit);

constexpr char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Blanks, control characters and the terminator.
constexpr bool is_separator(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

int strnicmp(const char* a, const char* b, size_t limit);
int stricmp(const char* a, const char* b);

} // namespace tarnel
