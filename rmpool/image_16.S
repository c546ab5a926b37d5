/* TARNEL's first segment: the real-mode block and nothing else. */
#include "rmpool/block.inc"

        .balign 16, 0
real_mode_image_end:
