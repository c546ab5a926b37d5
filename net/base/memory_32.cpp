#include "net/base/memory.h"

#include <stdlib.h>

namespace tarnel {

void* capmalloc(native_uint size) {
    return operator new[](size);
}

void capfree(void* block) {
    operator delete[](block);
}

void memory_exhausted() {
    abort();
}

} // namespace tarnel
