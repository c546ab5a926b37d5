/*
 * Converts IPv4 addresses between host-order numbers and dotted text. dotted_to_ip lets is_dotted
 * check the characters before parse_dotted reads the numbers.
 */
#include "net/base/address.h"

#include <stdio.h>
#include <stdlib.h>

namespace tarnel {

char* ip_to_dotted(char* text, ip_addr ip) {
    snprintf(text, dotted_text_size, "%u.%u.%u.%u", ip >> 24, ip >> 16 & 0xFF, ip >> 8 & 0xFF,
             ip & 0xFF);
    return text;
}

bool is_dotted(const char* text) {
    for (; *text; ++text) {
        if (!strchr("0123456789 .[]", *text)) return false;
    }
    return true;
}

ip_addr parse_dotted(const char* text) {
    if (*text == '[') ++text;
    ip_addr ip = atoi(text) & 0xFF;
    for (int part = 1; part < 4; ++part) {
        text = strchr(text, '.');
        if (!text) return 0;
        ip = ip << 8 | (atoi(++text) & 0xFF);
    }
    return ip;
}

ip_addr dotted_to_ip(const char* text) {
    return is_dotted(text) ? parse_dotted(text) : 0;
}

} // namespace tarnel
