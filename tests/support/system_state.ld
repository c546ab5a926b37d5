/* Gathers the system's variables in one stretch, so that the scripted platform can put them back
 * as they were at program start. The allocation reserve stays out: it serves the test program too. */
SECTIONS
{
    .system_state : {
        QUAD(0) /* makes this a section with contents, whichever file comes first */
        system_state_start = .;
        EXCLUDE_FILE(*:memory_reserve*) *libchecked*.a:*(.data .bss .data.[!r]* .bss.*)
        system_state_end = .;
    }
}
INSERT AFTER .data;
