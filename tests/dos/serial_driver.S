/* SERIAL.COM: a resident Ethernet packet driver for DOSBox, which has no network card. Frames travel
 * over COM1 with the escapes of RFC 1055, and reach the receiver from the port's interrupt.
 * It is as rude as the interface allows: a call spoils every register that carries no result. */
        .intel_syntax noprefix
        .code16

#define COM1 0x3F8
#define COM1_VECTOR 0x0C
#define COM1_IRQ_BIT 0x10
#define DRIVER_VECTOR 0x66
#define FRAME_END 0xC0
#define ESCAPE 0xDB
#define ESCAPED_END 0xDC
#define ESCAPED_ESCAPE 0xDD
#define FRAME_ROOM 1600

#define BAD_HANDLE 1
#define TYPE_IN_USE 10
#define BAD_COMMAND 11

.macro  port_out register, value
        mov     dx, COM1 + \register
        mov     al, \value
        out     dx, al
.endm

        .globl  _start
_start: jmp     install

/* A handle is the offset of its entry: 0 for IP, 4 for ARP. */
receivers:      .long 0, 0
hw_address:     .byte 0x02, 0, 0, 0, 0xD0, 0x5E
frame_length:   .word 0
escaping:       .byte 0
frame:          .fill FRAME_ROOM, 1, 0

driver_entry:
        jmp     .Lserve
        nop
        .asciz  "PKT DRVR"
.Lserve:
        sti
        cld
        call    dispatch
        mov     bp, sp
        and     byte ptr [bp + 4], 0xFE
        test    dh, dh
        jz      1f
        or      byte ptr [bp + 4], 1
1:      or      word ptr [bp + 4], 0x0400       /* the direction flag */
        mov     ebx, 0xDEAD0000
        or      eax, ebx
        or      ecx, ebx
        or      edx, ebx
        or      esp, ebx
        mov     esi, ebx
        mov     edi, ebx
        mov     ebp, ebx
        mov     ds, bx
        mov     es, bx
        mov     fs, bx
        mov     gs, bx
        iret

/* Returns the error code in DH. */
dispatch:
        cmp     ah, 1
        je      driver_info
        cmp     ah, 2
        je      access_type
        cmp     ah, 3
        je      release_type
        cmp     ah, 4
        je      send_pkt
        cmp     ah, 6
        je      get_address
        mov     dh, BAD_COMMAND
        ret

driver_info:
        mov     cx, 0x0100
succeed:
        xor     dh, dh
        ret

/* A handle that was never released makes the next run fail here. */
access_type:
        xor     bx, bx
        cmp     word ptr [si], 0x0008
        je      1f
        mov     bx, 4
1:      mov     dh, TYPE_IN_USE
        cmp     dword ptr cs:[receivers + bx], 0
        jne     2f
        push    es
        push    di
        pop     dword ptr cs:[receivers + bx]
        mov     ax, bx
        xor     dh, dh
2:      ret

release_type:
        mov     dh, BAD_HANDLE
        test    bx, ~4
        jnz     1f
        mov     dword ptr cs:[receivers + bx], 0
        xor     dh, dh
1:      ret

get_address:
        push    cs
        pop     ds
        mov     si, offset hw_address
        mov     cx, 6
        rep movsb
        jmp     succeed

send_pkt:
        lodsb
        mov     ah, ESCAPED_END
        cmp     al, FRAME_END
        je      1f
        mov     ah, ESCAPED_ESCAPE
        cmp     al, ESCAPE
        jne     2f
1:      mov     al, ESCAPE
        call    send_byte
        mov     al, ah
2:      call    send_byte
        loop    send_pkt
        mov     al, FRAME_END
        call    send_byte
        jmp     succeed

send_byte:
        push    ax
        mov     dx, COM1 + 5
1:      in      al, dx
        test    al, 0x20                        /* room in the transmitter */
        jz      1b
        pop     ax
        mov     dx, COM1
        out     dx, al
        ret

port_interrupt:
        pusha
        push    ds
        push    es
        cld
1:      push    cs
        pop     ds
        mov     dx, COM1 + 5
        in      al, dx
        test    al, 1                           /* a byte has come */
        jz      2f
        mov     dx, COM1
        in      al, dx
        call    take_byte
        jmp     1b
2:      mov     al, 0x20                        /* end of interrupt */
        out     0x20, al
        pop     es
        pop     ds
        popa
        iret

take_byte:
        cmp     al, FRAME_END
        je      deliver
        cmp     al, ESCAPE
        sete    ah
        xchg    ah, [escaping]
        je      2f
        test    ah, ah
        jz      1f
        cmp     al, ESCAPED_END
        mov     al, FRAME_END
        je      1f
        mov     al, ESCAPE
1:      mov     bx, [frame_length]
        cmp     bx, FRAME_ROOM
        jae     2f
        mov     [frame + bx], al
        inc     word ptr [frame_length]
2:      ret

deliver:
        xor     cx, cx
        xchg    cx, [frame_length]
        xor     bx, bx
        cmp     word ptr [frame + 12], 0x0008
        je      1f
        mov     bx, 4
1:      cmp     dword ptr [receivers + bx], 0
        je      2f
        xor     ax, ax
        call    dword ptr [receivers + bx]
        mov     ax, es
        or      ax, di
        jz      2f
        push    cx
        push    di
        mov     si, offset frame
        rep movsb
        pop     si
        pop     cx
        push    es
        pop     ds
        mov     ax, 1
        call    dword ptr cs:[receivers + bx]
2:      ret

install:
        mov     ax, 0x2500 + DRIVER_VECTOR
        mov     dx, offset driver_entry
        int     0x21
        mov     ax, 0x2500 + COM1_VECTOR
        mov     dx, offset port_interrupt
        int     0x21

        port_out 3, 0x80                        /* 115200 baud */
        port_out 0, 1
        port_out 1, 0
        port_out 3, 0x03                        /* 8N1 */
        port_out 2, 0x07                        /* FIFO on */
        port_out 4, 0x0B                        /* DTR, RTS and the interrupt line */
        port_out 1, 0x01                        /* interrupt on reception */
        in      al, 0x21
        and     al, ~COM1_IRQ_BIT
        out     0x21, al

        mov     dx, offset install
        int     0x27
