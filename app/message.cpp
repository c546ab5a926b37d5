#include "app/message.h"

#include <stdio.h>
#include <string.h>

#include "app/exchange.h"
#include "app/transport.h"
#include "net/base/strings.h"
#include "platform/dos.h"

namespace tarnel {
namespace {

// The file passes through the upper part of workbuf; commands and replies stay below it.
constexpr int first_piece_offset = 4096;
constexpr int later_piece_offset = 4098;
constexpr int max_envelope_reply = first_piece_offset - 1;

constexpr int longest_sender = 255;
constexpr int longest_recipient_line = 255;
constexpr int recipient_prefix_length = 2;
constexpr int crlf_length = 2;

// Bytes of the file in workbuf, with a zero byte behind them.
struct span {
    char* begin;
    char* end;
};

int length_of(span bytes) {
    return bytes.end - bytes.begin;
}

char* find(span bytes, char wanted) {
    return static_cast<char*>(memchr(bytes.begin, wanted, length_of(bytes)));
}

char* find_pair(span bytes, char first, char second) {
    for (; char* at = find(bytes, first); bytes.begin = at + 1) {
        if (at[1] == second) return at;
    }
    return nullptr;
}

// False on a read error. At the end of the file the piece is empty.
bool read_piece(int file, int offset, span& piece) {
    char* const start = workbuf + offset;
    const int count = dos::read(file, start, workbuf_size - 1 - offset);
    if (count < 0) return false;
    piece = {start, start + count};
    *piece.end = '\0';
    return true;
}

// Takes the next line off rest, without its line end.
bool take_line(span& rest, span& line) {
    line = {rest.begin, find_pair(rest, '\r', '\n')};
    if (line.end) rest.begin = line.end + crlf_length;
    return line.end != nullptr;
}

// A host might take any of these for the end of the command, and the rest for another.
bool is_safe_in_command(span address) {
    return !find(address, '\r') && !find(address, '\n') && !find(address, '\0');
}

bool take_sender(span& rest, span& sender) {
    span line{};
    if (strncmp(rest.begin, "$$", 2) != 0 || !take_line(rest, line)) return false;
    sender = {find(line, '<'), line.end};
    return sender.begin && sender.end[-1] == '>' && length_of(sender) <= longest_sender &&
           is_safe_in_command(sender);
}

bool is_recipient_line(span line) {
    const char kind = to_upper(line.begin[0]);
    return length_of(line) > recipient_prefix_length && length_of(line) <= longest_recipient_line &&
           (kind == 'T' || kind == 'C' || kind == 'B') && line.begin[1] == ' ' &&
           is_safe_in_command(line);
}

bool envelope_reply_is(const char* code, const char* other_code = nullptr) {
    const smtp_reply reply = smtp_read_reply(max_envelope_reply);
    if (reply_is(reply, code) || (other_code && reply_is(reply, other_code))) return true;
    smtp_log_reply();
    return false;
}

// Leaves the text in rest.
message_result send_envelope(span& rest) {
    span sender{};
    if (!take_sender(rest, sender)) return message_bad_sender_line;
    smtp_command("MAIL FROM:%.*s%s", length_of(sender), sender.begin, crlf);
    if (!envelope_reply_is("250")) return message_sender_refused;

    for (int recipients = 0;; ++recipients) {
        span line{};
        if (!take_line(rest, line)) return message_bad_recipient_line;
        if (length_of(line) == 0) return recipients > 0 ? message_accepted : message_no_recipients;
        if (!is_recipient_line(line)) return message_bad_recipient_line;
        line.begin += recipient_prefix_length;
        smtp_command("RCPT TO:<%.*s>%s", length_of(line), line.begin, crlf);
        if (!envelope_reply_is("250", "251")) return message_recipient_refused;
    }
}

// Doubles every dot that follows a line feed. The byte before the piece must be the one that was
// sent last: having gone out, its place can take the extra dot, so no text is ever copied.
void send_stuffed(span piece) {
    while (piece.begin < piece.end) {
        if (piece.begin[-1] == '\n' && piece.begin[0] == '.') *--piece.begin = '.';
        char* const line_feed = find_pair(piece, '\n', '.');
        char* const stop = line_feed ? line_feed + 1 : piece.end;
        transport_write(piece.begin, stop - piece.begin);
        piece.begin = stop;
    }
}

// False on a read error.
bool send_text(int file, span piece) {
    for (int pieces = 1;; ++pieces) {
        send_stuffed(piece);
        workbuf[later_piece_offset - 1] = piece.end[-1];
        const bool readable = read_piece(file, later_piece_offset, piece);
        if (!readable || length_of(piece) == 0) {
            if (pieces > 1) printf(" %d\n", pieces);
            return readable;
        }
        printf(" %d", pieces);
    }
}

// Everything but the closing line.
message_result send_file(int file) {
    span piece{};
    if (!read_piece(file, first_piece_offset, piece) || length_of(piece) == 0) {
        return message_unreadable;
    }
    if (const message_result result = send_envelope(piece); result != message_accepted) {
        return result;
    }
    if (length_of(piece) == 0) return message_no_text;

    smtp_command("DATA%s", crlf);
    if (!envelope_reply_is("354")) return message_data_refused;
    smtp_text_open = true;
    // Without its closing line the host throws a cut message away.
    return send_text(file, piece) ? message_accepted : message_unreadable;
}

message_result send_message(const char* path) {
    if (!path || !*path) return message_no_name;
    const int file = dos::open(path, dos::file_mode::binary);
    if (file < 0) return message_open_failed;
    const message_result result = send_file(file);
    dos::close(file);
    if (result != message_accepted) return result;

    smtp_command("%s.%s", crlf, crlf);
    smtp_text_open = false;
    return reply_is(smtp_read_logged_reply(), "250") ? message_accepted : message_text_refused;
}

// What is wrong with the file; null when it was the host that refused.
const char* file_complaint(message_result failure) {
    switch (failure) {
    case message_no_name: return "name is null in call to sendmsg( ).";
    case message_open_failed: return "open error.";
    case message_unreadable: return "is empty or unreadable.";
    case message_bad_sender_line: return "has no apparent MAIL FROM: data line.";
    case message_bad_recipient_line: return "has an unrecognizable RCPT TO: data line.";
    case message_no_recipients: return "has no RCPT TO: data line(s).";
    case message_no_text: return "has an empty message portion.";
    default: return nullptr;
    }
}

} // namespace

message_result sendmsg(const char* path) {
    const message_result result = send_message(path);
    if (const char* complaint = file_complaint(result)) {
        printf("Mail file %s\n", complaint);
    } else if (result != message_accepted) {
        puts("SMTP host's expected response is missing, here.  Sorry.");
    }
    return result;
}

} // namespace tarnel
