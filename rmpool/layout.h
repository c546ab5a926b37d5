// The fixed layout of the real-mode block, as macros because the assembler reads them too.
#pragma once

#define RECV_SLOT_COUNT 10
#define RECV_DATA_SIZE 1600
#define RECV_SLOT_HEAD 2
#define RECV_SLOT_FREE 0
#define RECV_SLOT_FILLED 1
#define RECV_SLOT_HELD 2

#define RECV_GEOMETRY_OFFSET 0x3E94
#define RECV_UPCALL_OFFSET 0x3E9C
#define RECV_SETUP_OFFSET 0x3EF0
#define LOADER_SIZE 0x4E00
