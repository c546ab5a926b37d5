// One run of the mail sender: find the waiting files, send them in one session, rename each one
// that the host has accepted, and tell the outcome by the exit code.
#pragma once

namespace tarnel {

// The stack's start-up and breakout add codes of their own.
enum exit_code {
    exit_all_sent = 0,
    exit_usage = 1,
    exit_no_mail = 2,
    exit_mail_waiting = 8,
    exit_rename_failed = 50,
    exit_no_socket = 240,
    exit_no_memory = 255,
};

int mail_run(int argc, char** argv);

} // namespace tarnel
