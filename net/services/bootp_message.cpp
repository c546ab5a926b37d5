#include "net/services/bootp_message.h"

#include "net/link/link.h"
#include "net/link/packet_driver.h"
#include "net/transport/socket_io.h"

namespace tarnel {
namespace {

constexpr uint8_t op_request = 1;
constexpr uint8_t op_reply = 2;
constexpr uint32_t magic_cookie = 0x63825363;

constexpr int xid_field = 4;
constexpr int your_address_field = 16;
constexpr int client_hw_field = 28;
constexpr int cookie_field = 236;
constexpr int options_field = 240;
constexpr int bootp_message_size = 300;
constexpr int dhcp_message_size = sizeof(bootp_reply::bytes);

constexpr uint32_t wanted_lease_seconds = 0x360000;
constexpr char vendor_class[] = "ZORVEK";
constexpr uint8_t wanted_parameters[] = {option_netmask,      option_router,    option_name_servers,
                                         option_time_servers, option_host_name, option_domain_name};

uint32_t number_at(const uint8_t* at) {
    return take32(at);
}

bool has_whole_numbers(const dhcp_option& option) {
    switch (option.code) {
    case option_netmask:
    case option_server_id:
    case option_rebinding_time: return option.length >= sizeof(uint32_t);
    case option_name_servers:
    case option_cookie_servers: return option.length % sizeof(uint32_t) == 0;
    default: return true;
    }
}

void put_option(uint8_t*& at, dhcp_code code, const void* data, uint8_t length) {
    put8(at, code);
    put8(at, length);
    put_bytes(at, data, length);
}

void put_number_option(uint8_t*& at, dhcp_code code, uint32_t value) {
    const uint32_t on_wire = byte_swap32(value);
    put_option(at, code, &on_wire, sizeof on_wire);
}

void put_client_identity(uint8_t*& at) {
    if (on_slip()) {
        put8(at, option_pad);
    } else {
        put8(at, option_client_id);
        put8(at, 1 + sizeof my_hw_addr);
        put8(at, class_ethernet);
        put_hw(at, my_hw_addr);
    }
    put_number_option(at, option_lease_time, wanted_lease_seconds);
    put_option(at, option_vendor_class, vendor_class, sizeof vendor_class - 1);
}

void put_options(uint8_t* at, const bootp_request& request) {
    if (request.kind == request_kind::bootp) return;
    const bool requesting =
        request.kind == request_kind::request || request.kind == request_kind::renewal;
    const dhcp_type type = requesting ? dhcp_request : dhcp_discover;
    put_option(at, option_message_type, &type, sizeof type);
    if (request.kind == request_kind::discover_with_client_id) put_client_identity(at);
    if (request.kind == request_kind::request) {
        put_option(at, option_parameter_list, wanted_parameters, sizeof wanted_parameters);
    }
    if (requesting) {
        put8(at, option_pad);
        put_number_option(at, option_requested_address, request.address);
        put_number_option(at, option_server_id, request.server_id);
    }
    put8(at, option_end);
}

} // namespace

void bootp_send(stack_socket& s, const bootp_request& request) {
    const bool renewal = request.kind == request_kind::renewal;
    uint8_t message[dhcp_message_size] = {};
    uint8_t* at = message;
    put8(at, op_request);
    put8(at, pkt_class);
    put8(at, on_slip() ? 0 : sizeof my_hw_addr);
    put8(at, 0);                         // hops
    put32(at, byte_swap32(request.xid)); // only ever compared, so it goes out low byte first
    put16(at, request.secs);
    put16(at, 0); // flags
    put32(at, renewal ? request.address : 0);
    at = message + client_hw_field;
    put_hw(at, my_hw_addr);
    at = message + cookie_field;
    put32(at, magic_cookie);
    put_options(at, request);
    sock_write_some(s, message, renewal ? dhcp_message_size : bootp_message_size);
}

bool bootp_receive(stack_socket& s, uint32_t xid, bootp_reply& reply) {
    reply.size = sock_read_datagram(s, reply.bytes, sizeof reply.bytes);
    if (reply.size < cookie_field || reply.bytes[0] != op_reply) return false;
    reply.your_address = number_at(reply.bytes + your_address_field);
    // Plain BOOTP's xid is 0 on every machine, so it alone does not tell whose reply this is.
    const uint8_t* client_hw = reply.bytes + client_hw_field;
    return byte_swap32(number_at(reply.bytes + xid_field)) == xid &&
           (on_slip() || take_hw(client_hw) == my_hw_addr);
}

bool next_option(const bootp_reply& reply, dhcp_option& option) {
    if (reply.size < options_field || number_at(reply.bytes + cookie_field) != magic_cookie) {
        return false;
    }
    const uint8_t* at = option.data ? option.data + option.length : reply.bytes + options_field;
    const uint8_t* const end = reply.bytes + reply.size;
    while (at < end && *at == option_pad) ++at;
    if (end - at < 2 || *at == option_end) return false;
    option = {take8(at), take8(at), at};
    return option.length <= end - at && has_whole_numbers(option);
}

uint32_t option_number(const dhcp_option& option, int offset) {
    return number_at(option.data + offset);
}

uint8_t option_type(const dhcp_option& option) {
    return option.length > 0 ? option.data[0] : 0;
}

} // namespace tarnel
