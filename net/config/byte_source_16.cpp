#include "net/config/byte_source.h"

#include "net/base/numbers.h"
#include "platform/dos.h"

namespace tarnel {

int cfg_getc(cfg_reader& /*reader*/, int file, char* to, int count) {
    return max(dos::read(file, to, count), 0);
}

} // namespace tarnel
