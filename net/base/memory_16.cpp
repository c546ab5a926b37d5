#include "net/base/memory.h"

#include <stdlib.h>

#include "net/base/console.h"

namespace tarnel {

void* capmalloc(native_uint size) {
    void* block = malloc(size ? size : 1);
    if (!block) memory_exhausted();
    return block;
}

void capfree(void* block) {
    free(block);
}

void memory_exhausted() {
    breakout("capmalloc", breakout_memory);
}

} // namespace tarnel
