#include "net/config/keywords.h"

#include <stdlib.h>

#include "net/base/console.h"
#include "net/base/strings.h"
#include "net/config/reader.h"
#include "net/config/settings.h"
#include "net/link/arp.h"
#include "net/link/link.h"
#include "net/services/dns.h"

namespace tarnel {
namespace {

constexpr long highest_smtp_port = 65534;

template <uint16_t& Setting>
void set_number(char* value) {
    Setting = atoi(value) & 0xFFFF;
}

template <ip_addr& Setting>
void set_address(char* value) {
    Setting = resolve_host(value);
}

template <char*& Setting, size_t Limit = max_setting_length>
void set_text(char* value) {
    copy_text(Setting, value, Limit);
}

template <ip_addr* List, native_int& Count>
void add_server(char* value) {
    cfg_add_nonzero_address(&Count, max_servers, List, resolve_host(value));
}

void set_own_address(char* value) {
    switch (to_upper(*value)) {
    case 'B': address_mode = address_from_server; break;
    case 'D': address_mode = address_from_server | address_by_dhcp; break;
    case 'E': address_mode = address_from_server | address_by_dhcp | address_with_client_id; break;
    default: my_ip_addr = resolve_host(value);
    }
}

void set_address_by_hw(char* value) {
    // Start from a value that differs, so that an address with too few digits cannot match.
    eth_addr hw = my_hw_addr;
    hw.bytes[sizeof hw.bytes - 1] ^= 0xFF;
    const char* address_text = cfg_parse_mac(value, hw);
    if (hw == my_hw_addr) my_ip_addr = dotted_to_ip(address_text);
}

void add_gateway(char* value) {
    arp_add_gateway_text(value, 0);
}

void set_domain(char* value) {
    copy_text(domain_list, value, max_domain_list_length);
    domain_name = domain_list;
}

void set_smtp_host(char* value) {
    set_text<smtp_host>(value);
    char* colon = strrchr(smtp_host, ':');
    const long port = colon ? atol(colon + 1) : 0;
    if (port < 1 || port > highest_smtp_port) return;
    *colon = '\0';
    smtp_port = port;
}

void set_security(char* value) {
    if constexpr (!real_mode) smtp_security = (*value & 0xDF) ^ 'N';
}

void print(char* value) {
    con_outs(value);
    con_outs("\n");
}

constexpr struct {
    const char* name;
    void (*apply)(char* value);
} keywords[] = {
    {"MY_IP", set_own_address},
    {"IP", set_own_address},
    {"ETHIP", set_address_by_hw},
    {"NETMASK", set_address<netmask>},
    {"GATEWAY", add_gateway},
    {"NAMESERVER", add_server<nameservers, nameserver_count>},
    {"COOKIE", add_server<cookie_servers, cookie_server_count>},
    {"BOOTP", set_address<bootp_server>},
    {"DOMAINSLIST", set_domain},
    {"HOSTNAME", set_text<host_name>},
    {"SMTPHOST", set_smtp_host},
    {"SMTPSEC", set_security},
    {"B64USRID", set_text<b64_userid>},
    {"B64PASSW", set_text<b64_password>},
    {"MAILDIR", set_text<mail_dir, max_mail_dir_length>},
    {"SOCKDELAY", set_number<sock_delay>},
    {"MSS", set_number<mss>},
    {"BOOTPTO", set_number<bootp_timeout>},
    {"DOMAINTO", set_number<domain_timeout>},
    {"INACTIVE", set_number<inactive_timeout>},
    {"MULTIHOMES", set_number<multihomes>},
    {"DATATIMEOUT", set_number<data_timeout>},
    {"PRINT", print},
    {"INCLUDE", [](char* value) { cfg_include(value); }},
};

int hex_digit_value(char digit) {
    const int value = to_upper(digit) - '0';
    return value >= 0 && value <= 9 ? value : to_upper(digit) - 'A' + 10;
}

} // namespace

void cfg_keyword(char* name, char* value) {
    for (char* at = name; *at; ++at) *at = to_upper(*at);
    for (const auto& keyword : keywords) {
        if (strcmp(name, keyword.name) == 0) return keyword.apply(value);
    }
}

const char* cfg_parse_mac(const char* text, eth_addr& hw) {
    uint8_t byte = 0;
    for (size_t digits = 0; digits < 2 * sizeof hw.bytes;) {
        if (!*text) return text;
        const char c = *text++;
        if (c == ',') break;
        if (c == ':') continue;
        byte = byte * 16 + hex_digit_value(c);
        if (++digits % 2 != 0) continue;
        hw.bytes[digits / 2 - 1] = byte;
        byte = 0;
    }
    return *text == ',' ? text + 1 : text;
}

} // namespace tarnel
