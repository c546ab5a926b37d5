#include "net/services/dns_message.h"

#include "net/base/strings.h"
#include "net/base/wire.h"

namespace tarnel {
namespace {

constexpr uint16_t query_identification = 0xF001;
constexpr uint16_t flag_response = 0x8000;
constexpr uint16_t flag_recursion_desired = 0x0100;
constexpr uint16_t response_code_mask = 0x000F;
constexpr uint16_t class_internet = 1;

constexpr int header_size = 12;
constexpr int question_tail_size = 4; // type and class
constexpr int record_head_size = 10;  // type, class, time to live and data length

constexpr int longest_label = 63;
constexpr uint8_t pointer_mark = 0xC0;
// More than the labels of the longest name, so only a loop reaches it.
constexpr int max_pointers = 128;

bool put_labels(uint8_t*& at, const uint8_t* limit, const char* text) {
    while (*text) {
        const char* dot = strchr(text, '.');
        const ptrdiff_t length = dot ? dot - text : strlen(text);
        if (length > longest_label || 1 + length > limit - at) return false;
        put8(at, length);
        put_bytes(at, text, length);
        text += dot ? length + 1 : length;
    }
    return true;
}

// The position behind the name at this one, or 0 when that name is malformed.
int skip_name(const dns_message& message, int at) {
    char unused[dns_name_size];
    const int size = dns_unpack_name(unused, at, message);
    return size ? at + size : 0;
}

} // namespace

bool dns_build_query(dns_message& query, const char* name, const char* suffix, uint16_t type) {
    uint8_t* at = query.bytes;
    put16(at, query_identification);
    put16(at, flag_recursion_desired);
    put16(at, 1); // one question
    put16(at, 0); // and no records in the other three sections
    put32(at, 0);

    const uint8_t* limit = query.bytes + sizeof query.bytes - 1 - question_tail_size;
    if (!put_labels(at, limit, name)) return false;
    if (suffix && !strchr(name, '.') && !put_labels(at, limit, suffix)) return false;
    put8(at, 0);
    put16(at, type);
    put16(at, class_internet);
    query.size = at - query.bytes;
    return true;
}

bool dns_is_answer_to(const dns_message& answer, const dns_message& query) {
    const uint8_t* at = answer.bytes;
    if (answer.size < header_size || take16(at) != query_identification) return false;
    const uint16_t flags = take16(at);
    const uint16_t questions = take16(at);
    // Some servers refuse with the header alone.
    if (questions == 0 && (flags & flag_response) && (flags & response_code_mask)) return true;
    if (answer.size < query.size) return false;
    // The first name in a message has nothing to point back to, so it comes back label for label.
    const int name_end = query.size - question_tail_size;
    for (int i = header_size; i < name_end; ++i) {
        if (to_upper(answer.bytes[i]) != to_upper(query.bytes[i])) return false;
    }
    return memcmp(answer.bytes + name_end, query.bytes + name_end, sizeof dns_type_a) == 0;
}

int dns_find_record(const dns_message& answer, uint16_t type) {
    const uint8_t* at = answer.bytes + sizeof query_identification;
    const uint16_t flags = take16(at);
    take16(at); // the question count, taken to be 1
    const int records = take16(at);
    const int question_end = skip_name(answer, header_size);
    if (!question_end || (flags & (flag_response | response_code_mask)) != flag_response) return 0;

    int next = question_end + question_tail_size;
    for (int i = 0; i < records; ++i) {
        const int record = skip_name(answer, next);
        if (!record || record + record_head_size > answer.size) break;
        at = answer.bytes + record;
        const uint16_t record_type = take16(at);
        const uint16_t record_class = take16(at);
        take32(at); // time to live
        const int data_length = take16(at);
        next = record + record_head_size + data_length;
        if (next > answer.size) break;
        const bool well_formed = type != dns_type_a || data_length == sizeof(ip_addr);
        if (record_type == type && record_class == class_internet && well_formed) return record;
    }
    return 0;
}

int dns_unpack_name(char* out, int at, const dns_message& message) {
    const int start = at;
    int end = 0; // fixed by the first pointer
    size_t written = 0;
    for (int pointers = 0; at < message.size && pointers <= max_pointers;) {
        const uint8_t head = message.bytes[at++];
        if (head == 0) {
            out[written ? written - 1 : 0] = '\0';
            return (end ? end : at) - start;
        }
        const int low_bits = head & ~pointer_mark;
        if (head >= pointer_mark) {
            if (at == message.size) break;
            if (pointers++ == 0) end = at + 1;
            at = low_bits << 8 | message.bytes[at];
            continue;
        }
        if (at + low_bits > message.size || written + low_bits >= dns_name_size) break;
        memcpy(out + written, message.bytes + at, low_bits);
        at += low_bits;
        written += low_bits;
        out[written++] = '.';
    }
    out[0] = '\0';
    return 0;
}

bool dns_take_address(void* out, int record, const dns_message& message) {
    memcpy(out, message.bytes + record + record_head_size, sizeof(ip_addr));
    return true;
}

bool dns_take_name(void* out, int record, const dns_message& message) {
    return dns_unpack_name(static_cast<char*>(out), record + record_head_size, message) != 0;
}

} // namespace tarnel
