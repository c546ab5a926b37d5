// The DOS services of platform/dos.h that concern the process itself.
#include "platform/dos.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include "platform/linux/pc.h"

namespace tarnel::dos {
namespace {

// A log that is redirected should be as far along as the run is.
[[gnu::constructor]] void flush_line_by_line() {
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
