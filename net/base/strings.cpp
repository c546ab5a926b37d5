#include "net/base/strings.h"

#include <string.h>

#include "net/base/console.h"
#include "net/base/memory.h"

namespace tarnel {
namespace {

native_uint block_size_for(size_t text_length) {
    native_uint size = 0;
    if (__builtin_add_overflow(text_length, 1, &size)) memory_exhausted();
    return size;
}

char* closing_quote(char* at) {
    for (; *at && *at != '"'; ++at) {
        if (*at == '\\' && at[1]) ++at;
    }
    return at;
}

} // namespace

char* HTSACopy(char** dest, const char* src) {
    if (!dest || (src && src == *dest)) breakout("HTSACopy", breakout_string);
    // src may be a part of the old text, so that is released last.
    char* old_text = *dest;
    *dest = nullptr;
    if (src) {
        const native_uint size = block_size_for(strlen(src));
        *dest = static_cast<char*>(memcpy(capmalloc(size), src, size));
    }
    capfree(old_text);
    return *dest;
}

char* HTSACat(char** dest, const char* src) {
    if (!src || !*src) return *dest;
    const size_t old_length = *dest ? strlen(*dest) : 0;
    const size_t added = strlen(src);
    *dest = static_cast<char*>(caprealloc(*dest, block_size_for(old_length + added)));
    memcpy(*dest + old_length, src, added + 1);
    return *dest;
}

char* next_field(char** cursor) {
    char* field = *cursor;
    while (*field && is_separator(*field)) ++field;
    *cursor = field;
    if (!*field) return nullptr;

    char* end = field;
    if (*field == '"') {
        end = closing_quote(++field);
    } else {
        while (!is_separator(*end)) ++end;
    }
    if (*end) *end++ = '\0';
    *cursor = end;
    return field;
}

char* strip_crlf(char* text) {
    for (char* at = text; *at; ++at) {
        if (*at != '\r' && *at != '\n') continue;
        *at = '\0';
        break;
    }
    return text;
}

void copy_text(char* to, const char* from, size_t limit) {
    for (; limit > 0 && *from; --limit) *to++ = *from++;
    *to = '\0';
}

int strnicmp(const char* a, const char* b, size_t limit) {
    for (; limit > 0; --limit, ++a, ++b) {
        const int difference = to_upper(*a) - to_upper(*b);
        if (difference != 0 || !*a) return difference;
    }
    return 0;
}

int stricmp(const char* a, const char* b) {
    return strnicmp(a, b, SIZE_MAX);
}

} // namespace tarnel
