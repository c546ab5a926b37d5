/*
 * Sends the waiting *.msg files over one SMTP session and renames each once the host has accepted
 * it. mail_run sets up the work buffer, the settings and the socket; send_waiting_files then loops
 * over find, send and rename, and stops at the first failure. mail_dir serves in turn as search
 * pattern and file path, because mail_name points at the end of its directory part. The progress
 * record tells send_mail what to report and whether a QUIT is due.
 */
#include "app/run.h"

#include <stdio.h>
#include <stdlib.h>

#include "app/exchange.h"
#include "app/message.h"
#include "app/session.h"
#include "app/transport.h"
#include "net/base/strings.h"
#include "net/base/wire.h"
#include "net/config/settings.h"
#include "platform/dos.h"

namespace tarnel {
namespace {

constexpr size_t default_mail_dir_length = 2;

// Where the pattern or a file's name goes, behind the directory in mail_dir.
char* mail_name;

struct progress {
    bool session_open;
    int files_sent;
    dos::find_record found;
};

// A file that is sent no longer matches, so the first match is always the next one to send.
bool find_waiting_file(dos::find_record& found) {
    copy_text(mail_name, "*.msg", max_file_name);
    if (!dos::findfirst(mail_dir, found)) return false;
    copy_text(mail_name, found.name, max_file_name);
    return true;
}

bool open_session() {
    puts("Mail file(s) found waiting to be sent.");
    const int result = callmta(b64_userid, b64_password);
    if (result < 0) printf("callmta(user, pass) returned:  %d.\n", result);
    return result >= 0;
}

// The new name has no directory, so the file moves to the current one.
bool rename_sent_file(dos::find_record renamed) {
    // The last character gives way, so a.msg becomes a.ms$ and the pattern no longer finds it. The
    // record is a copy, which leaves the caller's name intact for a failure message.
    renamed.name[strlen(renamed.name) - 1] = '$';
    puts("Done.");
    printf("Renaming it:  %s\n", renamed.name);
    return dos::rename(mail_dir, renamed.name);
}

exit_code send_waiting_files(progress& run) {
    if (!find_waiting_file(run.found)) {
        puts("No mail file(s) found waiting to be sent.");
        return exit_no_mail;
    }
    run.session_open = open_session();
    if (!run.session_open) return exit_mail_waiting;
    do {
        printf("Sending file: %s . . .\n", mail_dir);
        if (sendmsg(mail_dir) != message_accepted) return exit_mail_waiting;
        // Going on after a failed rename would find the same file again and send it twice.
        if (!rename_sent_file(run.found)) return exit_rename_failed;
        ++run.files_sent;
    } while (find_waiting_file(run.found));
    return exit_all_sent;
}

exit_code send_mail() {
    progress run{};
    const exit_code outcome = send_waiting_files(run);
    if (run.files_sent > 0) {
        printf("%d Mail message file(s) sent and renamed successfully.\n", run.files_sent);
    }
    if (outcome == exit_rename_failed) {
        printf("Mail file:  %s was completely sent but couldn't be renamed.\n", run.found.name);
    }
    if (outcome == exit_mail_waiting) puts("Mail file(s) still waiting to be sent.");
    // After a failure inside the text no QUIT is sent, and mail_run just closes the transport.
    if (run.session_open && !smtp_text_open) smtp_quit(true);
    return outcome;
}

exit_code obey_command_line(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && strcmp(argv[1], "/?") == 0)) {
        printf("Usage:  %s [/?]\n", program_name);
        printf("        %s [base64 password data for SMTP AUTH LOGIN]\n", program_name);
        return exit_usage;
    }
    // The settings have been read by now, so the argument takes the place of a password from
    // there.
    if (argc == 2) b64_password = argv[1];
    return send_mail();
}

} // namespace

int mail_run(int argc, char** argv) {
    printf(banner_format, version_text, dos::date_text());
    workbuf = static_cast<char*>(malloc(workbuf_size));
    if (!workbuf) {
        puts("Insufficient memory for the work buffer.  Sorry.");
        return exit_no_memory;
    }
    *smtp_host = *b64_userid = *b64_password = mail_dir[default_mail_dir_length] = '\0';

    // This starts the stack, which reads the mail settings along with its own.
    smtp_socket = s_socket(family_internet, type_stream, stream_protocol);
    if (smtp_socket < 0) {
        puts("Unable to obtain a ZORVEK socket.");
        return exit_no_socket;
    }
    smtp_addr.family = family_internet;
    smtp_addr.port = net_to_host16(smtp_port & 0xFFFF);
    // Measured after s_socket, because reading the settings can change the length of mail_dir.
    mail_name = mail_dir + strlen(mail_dir);

    const exit_code outcome = obey_command_line(argc, argv);
    transport_close();
    return outcome;
}

} // namespace tarnel
