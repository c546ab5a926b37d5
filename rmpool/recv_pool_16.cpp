/*
 * Finds the receive pool at the start of the program's first segment and hands its geometry, in
 * registers, to the setup routine there.
 */
#include "rmpool/recv_pool.h"

namespace tarnel {

uint16_t recv_segment() {
    return first_segment();
}

void recv_pool_setup(uint16_t offset, uint16_t segment, uint16_t slot_count, uint16_t data_size) {
    real_registers registers{};
    registers.ax = offset;
    registers.dx = segment;
    registers.cx = slot_count;
    registers.bx = data_size;
    real_call(make_far(recv_segment(), RECV_SETUP_OFFSET), registers);
}

} // namespace tarnel
