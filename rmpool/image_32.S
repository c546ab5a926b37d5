/* TARNEL32's real-mode loader. It stays in memory below the DOS extender, because a packet
 * driver can only call real-mode code. */
#include "rmpool/block.inc"

#define STUB_ENTRY 0x54

/* DS and ES still hold the program prefix when the stub gets control, as if DOS had started it. */
        .globl real_mode_entry
real_mode_entry:
        xor     ax, ax
        mov     dx, cs
        mov     cx, RECV_SLOT_COUNT
        mov     bx, RECV_DATA_SIZE
        push    cs
        call    recv_pool_setup

        add     dx, LOADER_SIZE >> 4
        mov     ax, STUB_ENTRY
        push    dx
        push    ax
        retf

/* The 32-bit program finds the pool by this distance below the stub. */
        .org    LOADER_SIZE
real_mode_image_end:
