/* The program's entry, its crossings into DOS, the driver and the real-mode block, and the hook
 * that catches an end which it did not choose.
 *
 * The compiled code is 32-bit code run with prefixes. It relies on DS = ES = SS, FS on the first
 * segment, a clear direction flag and an ESP below 64 K; and it calls with 32-bit return
 * addresses, taking EBX, ESI, EDI and EBP to survive. */
        .intel_syntax noprefix
        .code16
        .arch i386

#define PREFIX_PARAGRAPHS 0x10
#define PREFIX_TERMINATE_ADDRESS 0x0A
#define TERMINATE_VECTOR 0x22

/* The fields of real_registers. */
#define R_AX 0
#define R_BX 2
#define R_CX 4
#define R_DX 6
#define R_SI 8
#define R_DI 10
#define R_DS 12
#define R_ES 14
#define R_FLAGS 16

        .section .note.GNU-stack, "", @progbits
        .text

data_segment:           .word 0
block_segment:          .word 0
call_target:            .long 0
parent_address:         .long 0
parent_stack:           .long 0

/* Needs SS on the data segment. */
.macro  enter_compiled_world
        push    ss
        pop     ds
        push    ss
        pop     es
        mov     fs, cs:[block_segment]
        movzx   esp, sp
        cld
.endm

        .globl  start
start:
        mov     bx, ds                  /* the program prefix */
        lea     ax, [bx + PREFIX_PARAGRAPHS]
        mov     cs:[block_segment], ax
        mov     cs:[data_segment], ss

        mov     eax, ds:[PREFIX_TERMINATE_ADDRESS]
        mov     cs:[parent_address], eax
        mov     word ptr ds:[PREFIX_TERMINATE_ADDRESS], offset after_termination
        mov     ds:[PREFIX_TERMINATE_ADDRESS + 2], cs

        enter_compiled_world
        mov     di, offset bss_start
        mov     cx, offset heap_start
        sub     cx, di
        xor     al, al
        rep stosb

        movzx   ebx, bx
        push    ebx
        data32 call run_program         /* does not return */

/* DOS comes here, on its way back to the parent, however the program has ended. After Ctrl-C or an
 * aborted critical error the exit handlers have not run, and the packet driver still calls into
 * memory that is now free. Nobody has had a chance to reuse it yet, so they can still run. */
after_termination:
        mov     cs:[parent_stack], sp
        mov     cs:[parent_stack + 2], ss
        mov     ss, cs:[data_segment]
        mov     sp, offset stack_top
        pushf
        pushad
        push    ds
        push    es
        push    fs
        push    gs

        push    0
        pop     ds
        mov     eax, cs:[parent_address]
        mov     ds:[TERMINATE_VECTOR * 4], eax
        enter_compiled_world
        sti
        data32 call run_exit_handlers

        pop     gs
        pop     fs
        pop     es
        pop     ds
        popad
        popf
        lss     sp, cs:[parent_stack]
        jmp     dword ptr cs:[parent_address]

/* void cross_by_interrupt(uint32_t vector, real_registers*) */
        .globl  cross_by_interrupt
cross_by_interrupt:
        mov     al, [esp + 4]
        mov     cs:[.Lby_interrupt + 1], al
        mov     ax, offset .Lby_interrupt
        jmp     cross

/* void cross_by_call(far_pointer routine, real_registers*) */
        .globl  cross_by_call
cross_by_call:
        mov     eax, [esp + 4]
        mov     cs:[call_target], eax
        mov     ax, offset .Lby_call
        jmp     cross

.Lby_interrupt:
        int     0x21                    /* the number is patched */
        ret
.Lby_call:
        call    dword ptr cs:[call_target]
        ret

/* Runs the routine at AX with the caller's registers. Nothing but SS:SP need survive it. */
cross:
        mov     cx, [esp + 8]
        pushad
        pushf
        push    cx
        mov     bp, ax
        mov     bx, cx
        shr     word ptr [bx + R_FLAGS], 1      /* only the carry goes in */
        mov     ax, [bx + R_AX]
        mov     cx, [bx + R_CX]
        mov     dx, [bx + R_DX]
        mov     si, [bx + R_SI]
        mov     di, [bx + R_DI]
        mov     es, [bx + R_ES]
        push    word ptr [bx + R_DS]
        mov     bx, [bx + R_BX]
        pop     ds
        call    bp

        pop     bp                              /* BP addresses through SS */
        pushf
        pop     word ptr [bp + R_FLAGS]
        mov     [bp + R_AX], ax
        mov     [bp + R_BX], bx
        mov     [bp + R_CX], cx
        mov     [bp + R_DX], dx
        mov     [bp + R_SI], si
        mov     [bp + R_DI], di
        mov     [bp + R_DS], ds
        mov     [bp + R_ES], es
        popf
        enter_compiled_world
        popad
        data32 ret

/* void copy_far(far_pointer to, far_pointer from, size_t size) */
        .globl  copy_far
copy_far:
        push    si
        push    di
        les     di, [esp + 8]
        lds     si, [esp + 12]
        mov     cx, [esp + 16]
        rep movsb
        pop     di
        pop     si
        enter_compiled_world
        data32 ret
