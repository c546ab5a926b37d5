// The settings that the configuration file and BOOTP/DHCP fill, for the stack and the mail sender.
#pragma once

#include "net/base/address.h"
#include "platform/program.h"
#include "target.h"

namespace tarnel {

// The bits of address_mode; 0 is a static address.
constexpr uint16_t address_from_server = 1;
constexpr uint16_t address_by_dhcp = 2;
constexpr uint16_t address_with_client_id = 4;

constexpr native_int max_servers = 10;
constexpr size_t max_setting_length = 49;
constexpr size_t max_mail_dir_length = 67;
constexpr size_t max_domain_list_length = 79;

extern ip_addr my_ip_addr;
extern uint16_t address_mode;
extern ip_addr netmask;
extern uint16_t multihomes; // further own addresses above my_ip_addr
extern uint16_t mss;

extern ip_addr nameservers[max_servers];
extern native_int nameserver_count;
extern ip_addr cookie_servers[max_servers];
extern native_int cookie_server_count;
extern ip_addr bootp_server;

extern char* host_name;
extern char* domain_name; // null when there is none
extern char domain_list[max_domain_list_length + 1];

// In seconds.
extern uint16_t sock_delay;
extern uint16_t bootp_timeout;
extern uint16_t domain_timeout;
extern uint16_t inactive_timeout;
extern uint16_t data_timeout;

extern char* smtp_host;
extern native_uint smtp_port;
extern char* b64_userid;
extern char* b64_password;
extern char* mail_dir;         // has room for a file name behind the directory
extern uint32_t smtp_security; // 0 plain, odd STARTTLS, even TLS from the start; TARNEL32 only

inline bool is_own_address(ip_addr ip) {
    return ip - my_ip_addr <= multihomes;
}

inline bool is_broadcast(ip_addr ip) {
    return (ip | netmask) == broadcast_ip_addr;
}

// The largest datagram to send: mss, kept to what the headers need and the frame can hold.
int bounded_mss();

// Both leave a full list, or one that has the address already, as it is.
void cfg_add_unique_address(native_int* count, native_int capacity, ip_addr* list, ip_addr ip);
void cfg_add_nonzero_address(native_int* count, native_int capacity, ip_addr* list, ip_addr ip);

} // namespace tarnel
