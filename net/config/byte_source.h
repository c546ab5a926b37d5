// How the bytes of a configuration file come off the disk: through a buffer in TARNEL32, one by
// one in TARNEL, which has no memory to spare.
#pragma once

namespace tarnel {

// All zero before the first byte, and again after the last. Who stops earlier frees the buffer.
struct cfg_reader {
    char* buffer;
    int unread;
    int position;
};

// Delivers up to count bytes. Returns 0 at the end of the file, and -1 on a read error.
int cfg_getc(cfg_reader& reader, int file, char* to, int count);

} // namespace tarnel
