// Opening the SMTP session: connection, TLS, greeting, introduction and AUTH LOGIN.
#pragma once

#include "net/sockets.h"

namespace tarnel {

enum session_result : native_int {
    session_open = 0,
    session_login_not_offered = 1,
    session_logged_in = 3,

    session_no_host = -1,
    session_lookup_failed = -8,
    session_connect_failed = -16,
    session_no_greeting_for_starttls = -20,
    session_no_starttls = -24,
    session_starttls_refused = -28,
    session_handshake_failed = -32,
    session_no_greeting = real_mode ? -40 : -36,
    session_introduction_refused = -64,
    session_login_failed = -96,
};

// The caller fills in family and port.
extern socket_address smtp_addr;

// user and pass are base64 text; either may be null or empty. After a failure QUIT has been sent
// if there was a connection. Closing the transport is always left to the caller.
session_result callmta(const char* user, const char* pass);

} // namespace tarnel
