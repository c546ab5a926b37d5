// The DOS services that the system uses beyond the C library: files, the keyboard, the date,
// pauses and the end of the program. Paths are in DOS form.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "target.h"

namespace tarnel::dos {

enum class file_mode : uint8_t { binary, text };

// A file opened in text mode ends here.
constexpr char ctrl_z = 0x1A;

// Opens for reading. Returns a handle, or -1.
int open(const char* path, file_mode mode);
// Returns the count, which falls short of size only at the end of the file, or -1 on an error.
int read(int file, void* buffer, size_t size);
void close(int file);
// Never replaces an existing file.
bool rename(const char* from, const char* to);

struct find_record {
    char name[max_file_name + 1];
};
// Finds plain and read-only files; hidden files, system files and directories are passed over.
bool findfirst(const char* pattern, find_record& found);

const char* program_path();
// The local date and time as ctime writes it, line end included.
const char* date_text();
// Asking also gives DOS its chance to act on Ctrl-C.
bool kbhit();
void sleep(unsigned seconds);
// The usable size of a block from malloc.
size_t block_size(void* block);

void atexit(void (*handler)());
[[noreturn]] void exit(int code);

} // namespace tarnel::dos
