// The BOOTP/DHCP message (RFC 951, RFC 2131): building the client's, and reading a server's.
#pragma once

#include "net/transport/record.h"

namespace tarnel {

constexpr uint16_t bootp_server_port = 67;
constexpr uint16_t bootp_client_port = 68;

enum dhcp_type : uint8_t {
    dhcp_discover = 1,
    dhcp_offer = 2,
    dhcp_request = 3,
    dhcp_ack = 5,
    dhcp_nak = 6,
};

enum dhcp_code : uint8_t {
    option_pad = 0,
    option_netmask = 1,
    option_router = 3,
    option_name_servers = 6,
    option_cookie_servers = 8,
    option_host_name = 12,
    option_domain_name = 15,
    option_time_servers = 42,
    option_requested_address = 50,
    option_lease_time = 51,
    option_message_type = 53,
    option_server_id = 54,
    option_parameter_list = 55,
    option_rebinding_time = 59,
    option_vendor_class = 60,
    option_client_id = 61,
    option_end = 255,
};

enum class request_kind : uint8_t { bootp, discover, discover_with_client_id, request, renewal };

struct bootp_request {
    request_kind kind;
    uint32_t xid;
    uint16_t secs;
    // In a request or a renewal: the address wanted, and the server to have it from.
    ip_addr address;
    ip_addr server_id;
};

void bootp_send(stack_socket& s, const bootp_request& request);

struct bootp_reply {
    uint8_t bytes[548];
    int size;
    ip_addr your_address;
};

// Reads the waiting datagram. False unless it is a server's reply to this machine's request xid.
bool bootp_receive(stack_socket& s, uint32_t xid, bootp_reply& reply);

// Zero it to start a walk.
struct dhcp_option {
    uint8_t code;
    uint8_t length;
    const uint8_t* data;
};

// Steps to the next option. False at the end option, at one that runs past the reply, and at one
// that is too short for the numbers that it should hold. The router option's length is not checked.
bool next_option(const bootp_reply& reply, dhcp_option& option);
uint32_t option_number(const dhcp_option& option, int offset = 0);
// The type in a message-type option; 0 when it is empty.
uint8_t option_type(const dhcp_option& option);

} // namespace tarnel
