// The error numbers that the socket layer sets.
#pragma once

extern "C" int errno;

#define EMFILE 4
#define EBADF 6
