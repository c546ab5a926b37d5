/* An MZ executable without relocations. Its load module is three segments in a row, each with its
 * addresses counted from 0: the real-mode block, the code, and data with heap and stack. */
ENTRY(start)

HEADER_SIZE = 32;
SEGMENT_SIZE = 0x10000;
PREFIX_SIZE = 256;
MEMORY_LIMIT = 160K;

/* The work buffer, one connection record and the heap's bookkeeping. */
HEAP_SIZE = 37K;
/* tests/dos measures the deepest use, and insists on room for interrupt handlers beyond it. */
STACK_SIZE = 14K;

SECTIONS
{
    .header 0 : AT(0) {
        SHORT(0x5A4D)                               /* "MZ" */
        SHORT(file_size % 512)
        SHORT((file_size + 511) / 512)
        SHORT(0)                                    /* relocations */
        SHORT(HEADER_SIZE / 16)
        SHORT(extra_paragraphs)                     /* the least memory beyond the file */
        SHORT(extra_paragraphs)                     /* and the most */
        SHORT(data_paragraph)                       /* SS */
        SHORT(stack_top)                            /* SP */
        SHORT(0)                                    /* checksum */
        SHORT(start)                                /* IP */
        SHORT(code_paragraph)                       /* CS */
        SHORT(HEADER_SIZE - 4)                      /* the empty relocation table */
        . = HEADER_SIZE;
    }

    .block 0 : AT(HEADER_SIZE) { KEEP(*(.rodata.real_mode_image)) }

    .text 0 : AT(LOADADDR(.block) + SIZEOF(.block)) {
        *(.text .text.*)
        . = ALIGN(16);
    }

    .data 0 : AT(LOADADDR(.text) + SIZEOF(.text)) {
        QUAD(0) QUAD(0)                             /* no object may lie at the null pointer */
        *(.rodata .rodata.* .data .data.*)
        . = ALIGN(4);
        initialisers_start = .;
        KEEP(*(SORT(.init_array.*) .init_array))
        initialisers_end = .;
        . = ALIGN(16);
    }

    .bss (NOLOAD) : {
        bss_start = .;
        *(.bss .bss.*)
        . = ALIGN(16);
        heap_start = .;
        . += HEAP_SIZE;
        heap_end = .;
        . += STACK_SIZE;
        stack_top = .;
    }

    /DISCARD/ : { *(.comment .note.* .eh_frame .llvm_addrsig) }
}

file_size = LOADADDR(.data) + SIZEOF(.data);
code_paragraph = (LOADADDR(.text) - HEADER_SIZE) / 16;
data_paragraph = (LOADADDR(.data) - HEADER_SIZE) / 16;
extra_paragraphs = SIZEOF(.bss) / 16;

ASSERT(SIZEOF(.text) <= SEGMENT_SIZE, "the code has outgrown its segment")
ASSERT(stack_top < SEGMENT_SIZE, "data, heap and stack have outgrown their segment")
ASSERT(PREFIX_SIZE + file_size + SIZEOF(.bss) < MEMORY_LIMIT, "the program needs too much memory")
