// The DNS message (RFC 1035): building a query and finding the record in its answer.
// Positions are offsets into the message, and none is followed beyond the bytes received.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace tarnel {

constexpr uint16_t dns_type_a = 1;
constexpr uint16_t dns_type_ptr = 12;

// Room for the text of any name that dns_unpack_name accepts.
constexpr size_t dns_name_size = 256;

struct dns_message {
    uint8_t bytes[524];
    int size;
};

// suffix may be null; it is added only to a name without any dot. False when a label is too long
// or the name does not fit.
bool dns_build_query(dns_message& query, const char* name, const char* suffix, uint16_t type);
// Whether the identification and the question are those of the query. An error response may leave
// the question out.
bool dns_is_answer_to(const dns_message& answer, const dns_message& query);
// The position of the type field of the first usable record, or 0 when there is none.
int dns_find_record(const dns_message& answer, uint16_t type);

// Writes the name found at a position as text. Returns the bytes that it takes up there, or 0
// when it is malformed.
int dns_unpack_name(char* out, int at, const dns_message& message);

// These copy a record's data to out: an address in network order, or a name as text.
using dns_taker = bool (*)(void* out, int record, const dns_message& message);
bool dns_take_address(void* out, int record, const dns_message& message);
bool dns_take_name(void* out, int record, const dns_message& message);

} // namespace tarnel
