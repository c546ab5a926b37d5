#include "net/config/settings.h"

#include "net/base/numbers.h"

namespace tarnel {
namespace {

constexpr int smallest_mss = 68; // the datagram that every link must carry, RFC 791
constexpr int largest_mss = 1500;

constexpr size_t text_buffer_size = 52;

char host_name_buffer[text_buffer_size];
char smtp_host_buffer[text_buffer_size];
char userid_buffer[text_buffer_size];
char password_buffer[text_buffer_size];
char mail_dir_buffer[max_mail_dir_length + max_file_name + 3] = ".\\";

} // namespace

ip_addr my_ip_addr;
uint16_t address_mode;
ip_addr netmask = 0xFFFFFE00;
uint16_t multihomes;
uint16_t mss = 1400;

ip_addr nameservers[max_servers];
native_int nameserver_count;
ip_addr cookie_servers[max_servers];
native_int cookie_server_count;
ip_addr bootp_server = broadcast_ip_addr;

char* host_name = host_name_buffer;
char* domain_name;
char domain_list[max_domain_list_length + 1];

uint16_t sock_delay = 30;
uint16_t bootp_timeout = 30;
uint16_t domain_timeout;
uint16_t inactive_timeout;
uint16_t data_timeout = 120;

char* smtp_host = smtp_host_buffer;
native_uint smtp_port = 25;
char* b64_userid = userid_buffer;
char* b64_password = password_buffer;
char* mail_dir = mail_dir_buffer;
uint32_t smtp_security;

int bounded_mss() {
    return min(max<int>(mss, smallest_mss), largest_mss);
}

void cfg_add_unique_address(native_int* count, native_int capacity, ip_addr* list, ip_addr ip) {
    if (*count >= capacity) return;
    for (native_int i = 0; i < *count; ++i) {
        if (list[i] == ip) return;
    }
    list[(*count)++] = ip;
}

void cfg_add_nonzero_address(native_int* count, native_int capacity, ip_addr* list, ip_addr ip) {
    if (ip != 0) cfg_add_unique_address(count, capacity, list, ip);
}

} // namespace tarnel
