#include "net/ip/reassembly.h"

#include "net/base/clock.h"
#include "net/base/numbers.h"
#include "net/base/wire.h"
#include "net/ip/header.h"
#include "net/link/packet_driver.h"
#include "net/link/pool.h"

namespace tarnel {
namespace {

constexpr int max_datagrams = 4;
constexpr int shortest_life_seconds = 15;
constexpr int16_t open_end = 30000;
constexpr int32_t no_hole = -1;

// A hole's descriptor lies in the hole's own first bytes, so a hole is known by its offset.
struct frag_hole {
    int32_t next;
    int16_t first;
    int16_t last;
};

constexpr int descriptor_size = 8;
static_assert(sizeof(frag_hole) == descriptor_size);

struct frag_entry {
    bool in_use;
    ip_addr source;
    uint8_t protocol;
    uint16_t identification;
    int32_t first_hole;
    deadline expiry;
    pool_byte* header;
    pool_byte* data;
    int length; // of the whole payload; 0 until the last fragment has come
};

frag_entry frag_table[max_datagrams];

int end_of(const ip_datagram& fragment) {
    return fragment.fragment_offset + fragment.payload_length;
}

frag_hole read_hole(const frag_entry& entry, int32_t offset) {
    const pool_byte* at = entry.data + offset;
    return {static_cast<int32_t>(take32(at)), static_cast<int16_t>(take16(at)),
            static_cast<int16_t>(take16(at))};
}

// The holes are in no order, so a new one goes in front.
void add_hole(frag_entry& entry, int first, int last) {
    pool_byte* at = entry.data + first;
    put32(at, entry.first_hole);
    put16(at, first);
    put16(at, last);
    entry.first_hole = first;
}

// The fragment's own entry, else a free one, else null.
frag_entry* entry_for(const ip_datagram& fragment) {
    frag_entry* unused = nullptr;
    for (frag_entry& entry : frag_table) {
        if (!entry.in_use) {
            if (!unused) unused = &entry;
        } else if (entry.source == fragment.source && entry.protocol == fragment.protocol &&
                   entry.identification == fragment.identification) {
            return &entry;
        }
    }
    return unused;
}

// A first piece never ends the datagram that it starts, whatever its flag says.
bool leaves_hole_behind(const frag_entry& entry, const ip_datagram& fragment) {
    return fragment.more_fragments || (!entry.in_use && fragment.fragment_offset == 0);
}

bool is_acceptable(const frag_entry& entry, const ip_datagram& fragment) {
    const int end = end_of(fragment);
    const int tail = leaves_hole_behind(entry, fragment) ? descriptor_size : 0;
    const int header_length = entry.in_use ? entry.data - entry.header : fragment.header_length;
    if (fragment.payload_length == 0) return false;
    if (header_length + end + tail > pkt_pool_payload_room()) return false;
    // Holes that start and end on multiples of 8 always have room for their descriptors.
    if (tail != 0 && end % descriptor_size != 0) return false;
    // Moving an end that is already known would pass off bytes that never arrived.
    if (!entry.in_use || entry.length == 0) return true;
    return fragment.more_fragments ? end <= entry.length : end == entry.length;
}

void start_datagram(frag_entry& entry, pool_byte* header, const ip_datagram& fragment) {
    const bool open_ended = leaves_hole_behind(entry, fragment);
    pkt_pool_hold(header);
    ++frag_active;
    entry = {true,
             fragment.source,
             fragment.protocol,
             fragment.identification,
             no_hole,
             deadline_seconds(max<int>(fragment.ttl, shortest_life_seconds)),
             header,
             header + fragment.header_length,
             open_ended ? 0 : end_of(fragment)};

    if (fragment.fragment_offset > 0) {
        move_in_pool(entry.data + fragment.fragment_offset, entry.data, fragment.payload_length);
        add_hole(entry, 0, fragment.fragment_offset - 1);
    }
    if (open_ended) add_hole(entry, end_of(fragment), open_end);
}

void add_fragment(frag_entry& entry, const ip_datagram& fragment) {
    const int first = fragment.fragment_offset;
    const int last = end_of(fragment) - 1;
    if (!fragment.more_fragments) entry.length = last + 1;

    // The list is built anew from what the fragment leaves of each hole.
    bool fills_something = false;
    int32_t next = entry.first_hole;
    entry.first_hole = no_hole;
    while (next != no_hole) {
        const frag_hole hole = read_hole(entry, next);
        next = hole.next;
        if (hole.last < first || hole.first > last) {
            add_hole(entry, hole.first, hole.last);
            continue;
        }
        fills_something = true;
        if (hole.first < first) add_hole(entry, hole.first, first - 1);
        if (hole.last > last && fragment.more_fragments) add_hole(entry, last + 1, hole.last);
    }
    if (fills_something) {
        move_in_pool(entry.data + first, fragment.payload, fragment.payload_length);
    }
}

void close_entry(frag_entry& entry) {
    entry.in_use = false;
    --frag_active;
}

} // namespace

native_int frag_active;

pool_byte* ip_reassemble(pool_byte* header) {
    ip_datagram fragment{};
    frag_entry* entry = parse_ip(header, fragment) ? entry_for(fragment) : nullptr;
    if (!entry || !is_acceptable(*entry, fragment)) {
        pkt_pool_release(header);
        return nullptr;
    }
    if (!entry->in_use) {
        start_datagram(*entry, header, fragment);
        return nullptr;
    }

    add_fragment(*entry, fragment);
    pkt_pool_release(header);
    if (entry->first_hole != no_hole) return nullptr;
    close_entry(*entry);
    ip_seal_header(entry->header, entry->data - entry->header, entry->length);
    return entry->header - link_header_len;
}

void ip_reassembly_sweep() {
    for (frag_entry& entry : frag_table) {
        if (!entry.in_use || !deadline_passed(entry.expiry)) continue;
        close_entry(entry);
        pkt_pool_release(entry.header);
    }
}

} // namespace tarnel
