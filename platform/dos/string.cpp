#include <stdint.h>
#include <string.h>

void* memcpy(void* to, const void* from, size_t size) {
    void* at = to;
    asm volatile("rep movsb" : "+D"(at), "+S"(from), "+c"(size) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, size_t size) {
    if (to <= from) return memcpy(to, from, size); // which copies upwards, byte by byte
    while (size-- > 0) static_cast<char*>(to)[size] = static_cast<const char*>(from)[size];
    return to;
}

void* memset(void* to, int byte, size_t size) {
    void* at = to;
    asm volatile("rep stosb" : "+D"(at), "+c"(size) : "a"(byte) : "memory");
    return to;
}

int memcmp(const void* a, const void* b, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const int difference =
            static_cast<const uint8_t*>(a)[i] - static_cast<const uint8_t*>(b)[i];
        if (difference != 0) return difference;
    }
    return 0;
}

void* memchr(const void* bytes, int wanted, size_t size) {
    for (const char* at = static_cast<const char*>(bytes); size > 0; --size, ++at) {
        if (*at == static_cast<char>(wanted)) return const_cast<char*>(at);
    }
    return nullptr;
}

size_t strlen(const char* text) {
    size_t length = 0;
    while (text[length]) ++length;
    return length;
}

int strncmp(const char* a, const char* b, size_t limit) {
    for (; limit > 0; --limit, ++a, ++b) {
        if (*a != *b || !*a) return static_cast<uint8_t>(*a) - static_cast<uint8_t>(*b);
    }
    return 0;
}

int strcmp(const char* a, const char* b) {
    return strncmp(a, b, SIZE_MAX);
}

char* strchr(const char* text, int wanted) {
    return static_cast<char*>(memchr(text, wanted, strlen(text) + 1));
}

char* strrchr(const char* text, int wanted) {
    for (size_t i = strlen(text) + 1; i-- > 0;) {
        if (text[i] == static_cast<char>(wanted)) return const_cast<char*>(text + i);
    }
    return nullptr;
}
