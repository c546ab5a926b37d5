#include <stdio.h>

#include "platform/dos/system_call.h"

struct FILE {
    uint16_t handle;
    char last_written;
};

namespace {

FILE standard_output = {1, '\0'};
FILE standard_error = {2, '\0'};

// Formatted text collects in a buffer. With a stream behind it a full buffer is written out;
// without one the text is cut.
struct sink {
    char* buffer;
    size_t capacity;
    FILE* stream;
    size_t used = 0;
    int count = 0;
};

struct conversion {
    int width = 0;
    int precision = -1;
};

void flush(sink& out) {
    using namespace tarnel::dos;
    // A write of no bytes would cut a redirected file short.
    if (out.used > 0) system_call({fn_write, out.buffer, uint16_t(out.used), out.stream->handle});
    out.used = 0;
}

void store(sink& out, char c) {
    if (out.stream && out.used == out.capacity) flush(out);
    if (out.used < out.capacity) out.buffer[out.used++] = c;
}

void put(sink& out, char c) {
    if (out.stream) {
        // SMTP lines bring their own CR.
        if (c == '\n' && out.stream->last_written != '\r') store(out, '\r');
        out.stream->last_written = c;
    }
    store(out, c);
    ++out.count;
}

void repeat(sink& out, char c, int times) {
    for (; times > 0; --times) put(out, c);
}

void put_text(sink& out, conversion how, const char* text) {
    int length = 0;
    while (length != how.precision && text[length]) ++length;
    repeat(out, ' ', how.width - length);
    for (int i = 0; i < length; ++i) put(out, text[i]);
}

void put_number(sink& out, conversion how, uint32_t magnitude, bool negative) {
    char digits[10];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    const int zeros = how.precision > length ? how.precision - length : 0;
    repeat(out, ' ', how.width - negative - zeros - length);
    repeat(out, '-', negative);
    repeat(out, '0', zeros);
    while (length > 0) put(out, digits[--length]);
}

int take_count(const char*& format, va_list& arguments) {
    if (*format == '*') {
        ++format;
        return va_arg(arguments, int);
    }
    int count = 0;
    while (*format >= '0' && *format <= '9') count = count * 10 + (*format++ - '0');
    return count;
}

void convert(sink& out, const char*& format, va_list& arguments) {
    conversion how;
    how.width = take_count(format, arguments);
    if (*format == '.') how.precision = take_count(++format, arguments);
    switch (*format++) {
    case 's': return put_text(out, how, va_arg(arguments, const char*));
    case 'c': return put(out, static_cast<char>(va_arg(arguments, int)));
    case 'u': return put_number(out, how, va_arg(arguments, unsigned), false);
    case 'd': {
        const int value = va_arg(arguments, int);
        return put_number(out, how, value < 0 ? 0U - value : value, value < 0);
    }
    default: return put(out, '%');
    }
}

void format_into(sink& out, const char* format, va_list arguments) {
    while (const char c = *format++) {
        if (c == '%') {
            convert(out, format, arguments);
        } else {
            put(out, c);
        }
    }
}

[[gnu::format(printf, 2, 3)]] int print_to(FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int count = vfprintf(stream, format, arguments);
    va_end(arguments);
    return count;
}

} // namespace

FILE* const stdout = &standard_output;
FILE* const stderr = &standard_error;

int vfprintf(FILE* stream, const char* format, va_list arguments) {
    char buffer[128];
    sink out{buffer, sizeof buffer, stream};
    format_into(out, format, arguments);
    flush(out);
    return out.count;
}

int vsnprintf(char* to, size_t size, const char* format, va_list arguments) {
    sink out{to, size > 0 ? size - 1 : 0, nullptr};
    format_into(out, format, arguments);
    if (size > 0) to[out.used] = '\0';
    return out.count;
}

int printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int count = vfprintf(stdout, format, arguments);
    va_end(arguments);
    return count;
}

int snprintf(char* to, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int count = vsnprintf(to, size, format, arguments);
    va_end(arguments);
    return count;
}

int putc(int character, FILE* stream) {
    print_to(stream, "%c", character);
    return static_cast<uint8_t>(character);
}

int fputs(const char* text, FILE* stream) {
    return print_to(stream, "%s", text);
}

int puts(const char* text) {
    return print_to(stdout, "%s\n", text);
}
