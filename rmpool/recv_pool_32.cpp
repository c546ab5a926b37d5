#include "rmpool/recv_pool.h"

namespace tarnel {

// The extender's stub follows the loader directly, and its segment becomes the transfer buffer.
uint16_t recv_segment() {
    return (extender_transfer_buffer().linear_address - LOADER_SIZE) >> 4;
}

} // namespace tarnel
