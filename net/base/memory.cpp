#include "net/base/memory.h"

#include <string.h>

#include "net/base/numbers.h"
#include "platform/dos.h"

namespace tarnel {

void* capcalloc(native_uint count, native_uint size) {
    native_uint total = 0;
    if (__builtin_mul_overflow(count, size, &total)) memory_exhausted();
    return memset(capmalloc(total), 0, total);
}

void* caprealloc(void* block, native_uint size) {
    void* resized = capmalloc(size);
    if (block) {
        memcpy(resized, block, min<size_t>(dos::block_size(block), size));
        capfree(block);
    }
    return resized;
}

} // namespace tarnel
