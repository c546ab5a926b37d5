#include "net/config/byte_source.h"

#include "platform/dos.h"

namespace tarnel {

int cfg_getc(cfg_reader& /*reader*/, int file, char* to, int count) {
    return dos::read(file, to, count);
}

} // namespace tarnel
