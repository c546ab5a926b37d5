/*
 * Takes the SMTP session from an unconnected socket to the point where mail can be sent. callmta
 * runs open_session, which resolves and connects to the host, starts TLS if the settings ask for
 * it, introduces the client and logs in when both credentials are present. The first negative
 * session_result stops the sequence and goes to print_failure. Replies are parsed in place in
 * workbuf, so a reply must be examined before the next command overwrites it.
 */
#include "app/session.h"

#include <stdio.h>

#include "app/exchange.h"
#include "app/transport.h"
#include "net/base/strings.h"
#include "net/config/settings.h"
#include "net/services/dns.h"
#include "net/services/names.h"

namespace tarnel {
namespace {

constexpr char host[] = "SMTP host";
constexpr char starttls[] = "STARTTLS";
constexpr char auth_login[] = "AUTH LOGIN";
constexpr char no_mail[] = "  No mail sent.\n";

void print_failure(session_result failure) {
    switch (failure) {
    case session_no_host:
        printf("No %s name or address present upon call to callmta( ).\n%s", host, no_mail);
        break;
    case session_lookup_failed: printf("DNS lookup failed for %s.%s", host, no_mail); break;
    case session_connect_failed: printf("Unable to connect to %s.%s", host, no_mail); break;
    case session_no_greeting_for_starttls:
        printf("%s initially connected, but no 220 response.%s", host, no_mail);
        break;
    case session_no_starttls:
        printf("%s initially answered, but no %s \"advertisement\" found.%s", host, starttls,
               no_mail);
        break;
    case session_starttls_refused:
        printf("%s issued, but no 220 response.%s", starttls, no_mail);
        break;
    case session_handshake_failed:
        printf("Unable to make a secure connection to %s.%s", host, no_mail);
        break;
    case session_no_greeting: printf("%s connected, but no 220 response.%s", host, no_mail); break;
    case session_introduction_refused:
        printf("%s answered, but have no 250 response.%s", host, no_mail);
        break;
    case session_login_failed: printf("SMTP %s failed.%s", auth_login, no_mail); break;
    default: break;
    }
}

bool connect_to_host() {
    return connect(smtp_socket, &smtp_addr, sizeof smtp_addr) >= 0;
}

bool read_220() {
    return reply_is(smtp_read_logged_reply(), "220");
}

smtp_reply introduce(bool extended) {
    const char* name = get_host_name(nullptr, 0);
    const char* domain = get_domain_name(nullptr, 0);
    // With the name mail and the domain example.org this sends EHLO mail.example.org; if either is
    // null, the dot between them is left out too.
    smtp_command("%sLO %s%s%s%s", extended ? "EH" : "HE", name ? name : "",
                 name && domain ? "." : "", domain ? domain : "", crlf);
    return smtp_read_logged_reply();
}

bool starts_with(const char* text, const char* word) {
    return strnicmp(text, word, strlen(word)) == 0;
}

// Tries test on the text behind the code of each line of a good reply.
bool any_line(smtp_reply reply, bool (*test)(const char* text)) {
    if (!reply_is(reply, "250")) return false;
    for (const char* line = workbuf; line; line = next_reply_line(reply, line)) {
        // A line feed right behind the code means there is no text, and line + 4 would already lie
        // beyond this line. In 250-STARTTLS the text starts at offset 4, behind the hyphen.
        if (starts_with(line, "250") && line[3] != '\n' && test(line + 4)) return true;
    }
    return false;
}

bool offers_starttls(const char* text) {
    return starts_with(text, starttls);
}

bool offers_login(const char* text) {
    if (!starts_with(text, "AUTH")) return false;
    // The first word follows any one character: older hosts write AUTH=LOGIN.
    const char* const first_separator = text + strlen("AUTH");
    // In AUTH PLAIN LOGIN the first separator leads to PLAIN, which does not match, and the blank
    // at offset 10 then leads to LOGIN.
    for (const char* at = first_separator; *at && *at != '\n'; ++at) {
        if ((at == first_separator || *at == ' ') && starts_with(at + 1, "LOGIN")) return true;
    }
    return false;
}

session_result request_starttls() {
    if (!read_220()) return session_no_greeting_for_starttls;
    // The offer is part of the EHLO reply, so the client introduces itself here in plain;
    // open_session does it again once TLS is up.
    if (!any_line(introduce(true), offers_starttls)) return session_no_starttls;
    smtp_command("%s%s", starttls, crlf);
    return read_220() ? session_open : session_starttls_refused;
}

// In real mode the call in reach_host is discarded at compile time, which leaves this function
// without a caller; hence the attribute.
[[maybe_unused]] session_result try_secure_connection(bool retry) {
    if (!connect_to_host()) return session_connect_failed;
    // An odd smtp_security upgrades a plain connection by STARTTLS, an even one starts TLS at
    // once: 1 reads a greeting first, 2 begins with the handshake.
    const bool by_starttls = smtp_security % 2 != 0;
    if (by_starttls) {
        if (const session_result result = request_starttls(); result != session_open) return result;
    }
    if (!retry) puts("Setting up a secure (TLS/SSL) connection.  . . .");
    if (!transport_start_tls(retry)) return session_handshake_failed;
    puts("(Continuing with a secure connection.)");
    // With STARTTLS the greeting was read before the handshake, and waiting for another would
    // stall the session. Otherwise it arrives only now, through TLS.
    return by_starttls || read_220() ? session_open : session_no_greeting;
}

// Brings the session to the point where the client introduces itself.
session_result reach_host() {
    if (!smtp_host || !*smtp_host) return session_no_host;
    printf("Opening port:  %u\n", unsigned{smtp_port});
    printf("on %s:  %s . . .\n", host, smtp_host);
    smtp_addr.address = resolve_host(smtp_host);
    if (smtp_addr.address == 0) return session_lookup_failed;

    if constexpr (!real_mode) {
        if (smtp_security != 0) {
            const session_result result = try_secure_connection(false);
            if (result != session_handshake_failed) return result;
            // Closing also clears the TLS state, so that a second STARTTLS dialogue can begin in
            // plain. Only a failed handshake is worth another attempt, which then leaves out TLS
            // 1.0.
            transport_close();
            return try_secure_connection(true);
        }
    }
    if (!connect_to_host()) return session_connect_failed;
    return read_220() ? session_open : session_no_greeting;
}

bool log_in(const char* user, const char* pass) {
    // Checked before the dialogue starts, because a QUIT in the middle of it would be misread.
    if (!smtp_fits_one_line(user) || !smtp_fits_one_line(pass)) return false;
    smtp_command("%s%s", auth_login, crlf);
    // Both prompts are compared with their base64 text included, so a 334 that asks for something
    // else ends the login before the user name or password goes out.
    if (!reply_is(smtp_read_reply(), "334 VXNlcm5hbWU6")) return false; // "Username:"
    smtp_send_secret(user);
    if (!reply_is(smtp_read_reply(), "334 UGFzc3dvcmQ6")) return false; // "Password:"
    smtp_send_secret(pass);
    return reply_is(smtp_read_reply(), "235");
}

session_result open_session(const char* user, const char* pass, bool have_credentials) {
    if (const session_result result = reach_host(); result != session_open) return result;
    // Logging in needs EHLO, whose reply lists the extensions; without credentials HELO is enough.
    const smtp_reply reply = introduce(have_credentials);
    if (!reply_is(reply, "250")) return session_introduction_refused;
    if (!have_credentials) return session_open;
    // This code is positive, so callmta reports the session as ready and the mail goes out without
    // a login.
    if (!any_line(reply, offers_login)) return session_login_not_offered;
    return log_in(user, pass) ? session_logged_in : session_login_failed;
}

} // namespace

socket_address smtp_addr;

session_result callmta(const char* user, const char* pass) {
    // One credential without the other counts as none, and no login is tried.
    const bool have_credentials = user && *user && pass && *pass;
    const session_result result = open_session(user, pass, have_credentials);
    if (result >= 0) {
        printf("Ready.  (%1.1d)\n", result);
        return result;
    }
    print_failure(result);
    // The codes fall in the order of the steps.
    if (have_credentials && result <= session_introduction_refused) {
        puts("Try it without the userID/password data.");
    }
    // Codes below -16 mean that a connection was made. At -16 and above there is no host to send
    // QUIT to.
    if (result < session_connect_failed) smtp_quit(false);
    return result;
}

} // namespace tarnel
