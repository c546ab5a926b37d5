/* BREAKER.COM: DOSBox never acts on Ctrl-C. This resident program does what DOS would: it ends the
 * program that asks for the keyboard status, behind its back. It strikes once, with exit code 99. */
        .intel_syntax noprefix
        .code16

        .globl  _start
_start: jmp     install

dos_entry:      .long 0
armed:          .byte 1

hook:   cmp     ah, 0x0B
        jne     1f
        shr     byte ptr cs:[armed], 1
        jnc     1f
        mov     ax, 0x4C00 + 99
1:      jmp     dword ptr cs:[dos_entry]

install:
        mov     ax, 0x3521
        int     0x21
        mov     [dos_entry], bx
        mov     [dos_entry + 2], es
        mov     ax, 0x2521
        mov     dx, offset hook
        int     0x21
        mov     dx, offset install
        int     0x27
