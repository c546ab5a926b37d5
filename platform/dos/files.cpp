// The file services of platform/dos.h.
#include "platform/dos.h"

#include <string.h>

#include "platform/dos/system_call.h"

namespace tarnel::dos {
namespace {

constexpr uint16_t attribute_read_only = 1;
constexpr int max_handles = 20; // what the program prefix has room for

enum class file_state : uint8_t { binary, text, text_ended };
file_state states[max_handles];

// DOS writes what it finds into the disk transfer area.
struct {
    uint8_t search_state_and_details[30];
    char name[max_file_name + 1];
} transfer_area;

} // namespace

int open(const char* path, file_mode mode) {
    const real_registers result = system_call({fn_open_to_read, path});
    if (failed(result) || result.ax >= max_handles) return -1;
    states[result.ax] = mode == file_mode::text ? file_state::text : file_state::binary;
    return result.ax;
}

int read(int file, void* buffer, size_t size) {
    if (states[file] == file_state::text_ended) return 0;
    const real_registers result = system_call({fn_read, buffer, uint16_t(size), uint16_t(file)});
    if (failed(result)) return -1;

    const void* end =
        states[file] == file_state::text ? memchr(buffer, ctrl_z, result.ax) : nullptr;
    if (!end) return result.ax;
    states[file] = file_state::text_ended;
    return static_cast<const char*>(end) - static_cast<const char*>(buffer);
}

void close(int file) {
    system_call({fn_close, nullptr, 0, uint16_t(file)});
}

bool rename(const char* from, const char* to) {
    return !failed(system_call({fn_rename, from, 0, 0, to}));
}

bool findfirst(const char* pattern, find_record& found) {
    system_call({fn_set_transfer_area, &transfer_area});
    if (failed(system_call({fn_find_first, pattern, attribute_read_only}))) return false;
    memcpy(found.name, transfer_area.name, sizeof found.name);
    return true;
}

} // namespace tarnel::dos
