#include "net/services/names.h"

#include "net/base/strings.h"
#include "net/config/settings.h"

namespace tarnel {
namespace {

char* get_name(char* name, char* buffer, native_uint length) {
    if (length == 0) return name && *name ? name : nullptr;
    if (buffer) copy_text(buffer, name && strlen(name) <= length ? name : "", length);
    return buffer;
}

} // namespace

char* get_host_name(char* buffer, native_uint length) {
    return get_name(host_name, buffer, length);
}

char* get_domain_name(char* buffer, native_uint length) {
    return get_name(domain_name, buffer, length);
}

void set_host_name(char* name) {
    host_name = name;
}

void set_domain_name(char* name) {
    domain_name = name;
}

} // namespace tarnel
