/*
 * Carries the SMTP dialogue through one shared buffer, workbuf, which must be allocated before the
 * first call. A command is formatted there and written to the transport, and the reply is then
 * read over it, so a smtp_reply points into the buffer and holds only until the next command or
 * read. Callers test it with reply_is and walk its lines with next_reply_line.
 */
#include "app/exchange.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "app/transport.h"

namespace tarnel {
namespace {

constexpr int code_length = 3;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// RFC 5321: a hyphen behind the code says that another line follows.
bool is_continued(const char* line, const char* line_feed) {
    return line_feed - line > code_length && line[code_length] == '-';
}

} // namespace

char* workbuf;
bool smtp_text_open;

void smtp_command(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(workbuf, workbuf_size, format, arguments);
    va_end(arguments);
    printf("Sending:  %s", workbuf);
    transport_write(workbuf, length);
}

bool smtp_fits_one_line(const char* text) {
    // sizeof crlf is 3, as it counts the zero byte, so the longest text is 32768 - 3 = 32765
    // characters.
    return !strchr(text, '\r') && !strchr(text, '\n') && strlen(text) + sizeof crlf <= workbuf_size;
}

void smtp_send_secret(const char* text) {
    transport_write(workbuf, snprintf(workbuf, workbuf_size, "%s%s", text, crlf));
}

smtp_reply smtp_read_reply(int max) {
    const char* line = workbuf;
    char* at = workbuf;
    // A reply may come in several reads, so line and at carry over between them. With the default
    // max of 32767 the closing zero byte still falls inside workbuf.
    while (at < workbuf + max) {
        const int count = transport_read(at, workbuf + max - at);
        if (count <= 0) break;
        for (const char* end = at + count; at < end; ++at) {
            if (*at != '\n') continue;
            if (!is_continued(line, at)) {
                at[1] = '\0'; // what came behind the reply answers nothing, and is dropped
                return {line};
            }
            line = at + 1;
        }
    }
    *at = '\0';
    return {nullptr};
}

void smtp_log_reply() {
    printf("Received: %s\n", workbuf);
}

smtp_reply smtp_read_logged_reply() {
    const smtp_reply reply = smtp_read_reply();
    smtp_log_reply();
    return reply;
}

bool reply_is(smtp_reply reply, const char* expected) {
    // The digit test rejects a longer number: 2201 does not pass for 220.
    return reply.last_line && strncmp(reply.last_line, expected, strlen(expected)) == 0 &&
           !is_digit(reply.last_line[code_length]);
}

const char* next_reply_line(smtp_reply reply, const char* line) {
    if (line >= reply.last_line) return nullptr;
    // last_line starts right behind a line feed, so a line before it has one to find.
    return static_cast<const char*>(memchr(line, '\n', reply.last_line - line)) + 1;
}

int smtp_quit(bool check) {
    smtp_command("QUIT%s", crlf);
    if (reply_is(smtp_read_logged_reply(), "221") || !check) return 0;
    puts("(This was an abnormal ending.)");
    return 1;
}

} // namespace tarnel
