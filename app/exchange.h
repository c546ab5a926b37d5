// One SMTP exchange: a command built at the start of workbuf, and its whole reply read over it.
#pragma once

#include <stddef.h>

namespace tarnel {

constexpr int workbuf_size = 32768;
constexpr int max_reply = workbuf_size - 1;
constexpr char crlf[] = "\r\n";

extern char* workbuf;

// True from an accepted DATA until its closing line: the host would take a command for text.
extern bool smtp_text_open;

// Builds a command, line end included, logs it and sends it.
[[gnu::format(printf, 1, 2)]] void smtp_command(const char* format, ...);

// Whether the text can go out as one line of its own, and no more than that.
bool smtp_fits_one_line(const char* text);
// Sends such a text with its line end, and keeps it out of the log.
void smtp_send_secret(const char* text);

// The text of a reply is at the start of workbuf, with a zero byte behind it.
struct smtp_reply {
    const char* last_line; // null when the reply did not come whole
};

smtp_reply smtp_read_reply(int max = max_reply);
void smtp_log_reply();
smtp_reply smtp_read_logged_reply();
// Whether the reply is whole and its last line starts with this code, or this code and text.
bool reply_is(smtp_reply reply, const char* expected);
// The line behind this one, which starts as workbuf; null behind the last.
const char* next_reply_line(smtp_reply reply, const char* line);

// Returns 1 when check is set and the host did not answer with 221, else 0.
int smtp_quit(bool check);

} // namespace tarnel
