#include "net/config/byte_source.h"

#include <string.h>

#include "net/base/memory.h"
#include "net/base/numbers.h"
#include "platform/dos.h"

namespace tarnel {
namespace {

constexpr int buffer_size = 4096;

} // namespace

int cfg_getc(cfg_reader& reader, int file, char* to, int count) {
    if (!reader.buffer) reader.buffer = static_cast<char*>(capmalloc(buffer_size));
    if (reader.unread == 0) {
        reader.unread = dos::read(file, reader.buffer, buffer_size);
        reader.position = 0;
    }
    if (reader.unread <= 0) {
        const int result = reader.unread;
        capfree(reader.buffer);
        reader = {};
        return result;
    }
    const int delivered = min(count, reader.unread);
    memcpy(to, reader.buffer + reader.position, delivered);
    reader.position += delivered;
    reader.unread -= delivered;
    return delivered;
}

} // namespace tarnel
