// The part of <stdlib.h> that the system calls.
#pragma once

#include <stddef.h>

extern "C" {
void* malloc(size_t size);
void free(void* block);
int atoi(const char* text);
long atol(const char* text);
}
