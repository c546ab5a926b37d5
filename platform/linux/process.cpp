// The DOS services of platform/dos.h that concern the process itself.
#include "platform/dos.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "platform/linux/pc.h"

namespace tarnel::dos {
namespace {

[[gnu::constructor]] void prepare_process() {
    // A host that closes, or a reader of the log that goes away, must not end the run midway.
    std::signal(SIGPIPE, SIG_IGN);
    // If a standard stream is closed a socket takes its number, and the log goes to the host.
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) < 0) ::open("/dev/null", O_RDWR);
    }
    // A log that is redirected should be as far along as the run is.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

} // namespace

const char* program_path() {
    static std::string path;
    std::error_code ignored;
    path = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path.c_str();
}

const char* date_text() {
    const std::time_t now = std::time(nullptr);
    return std::ctime(&now);
}

// Nobody reads keys, and the terminal itself acts on Ctrl-C.
bool kbhit() {
    pc::interrupt_time();
    return false;
}

void sleep(unsigned seconds) {
    std::fflush(stdout);
    while (seconds > 0) seconds = ::sleep(seconds);
}

size_t block_size(void* block) {
    return malloc_usable_size(block);
}

void atexit(void (*handler)()) {
    std::atexit(handler);
}

void exit(int code) {
    std::exit(code);
}

} // namespace tarnel::dos
