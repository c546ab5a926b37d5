// Sending one message file. The file holds the envelope, an empty line and the text:
//     $$ anything <sender>
//     T recipient              (or C, or B; one line for each)
#pragma once

#include "platform/program.h"

namespace tarnel {

enum message_result : native_int {
    message_accepted = 0,
    message_no_name = -1,
    message_open_failed = 1,
    message_unreadable = 2,
    message_bad_sender_line = 10,
    message_sender_refused = 11,
    message_bad_recipient_line = 16,
    message_recipient_refused = 17,
    message_no_recipients = 18,
    message_no_text = 20,
    message_data_refused = 32,
    message_text_refused = 64,
};

// Only message_accepted means that the host has taken the message. After any other result, which
// has been explained in the log, the session is good for nothing but ending it.
message_result sendmsg(const char* path);

} // namespace tarnel
