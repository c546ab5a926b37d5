/*
 * Connects the guest to libslirp, a TCP/IP stack that runs inside the process and reaches the
 * outside through ordinary sockets. Frames go in with send and come back through take_frame into
 * arrived, sometimes before send has returned. The rest happens in receive: libslirp names its
 * sockets through watch, poll waits on them, and libslirp reads the outcome through events_of. The
 * callbacks find the object through the opaque pointer, so it must stay at one address from start
 * to its destructor.
 */
#include "platform/linux/wire.h"

#include <algorithm>
#include <chrono>

#include <libslirp.h>
#include <poll.h>

namespace tarnel::pc {
namespace {

// The 0x02 in the first byte marks a locally administered unicast address.
constexpr hardware_address guest_address = {0x02, 'T', 'R', 'N', 'L', 0x01};

constexpr struct {
    int slirp;
    short system;
} poll_events[] = {{SLIRP_POLL_IN, POLLIN},
                   {SLIRP_POLL_OUT, POLLOUT},
                   {SLIRP_POLL_PRI, POLLPRI},
                   {SLIRP_POLL_ERR, POLLERR},
                   {SLIRP_POLL_HUP, POLLHUP}};

SlirpConfig network_plan() {
    SlirpConfig plan{};
    plan.version = 1;
    plan.in_enabled = true;
    inet_aton("10.0.2.0", &plan.vnetwork);
    inet_aton("255.255.255.0", &plan.vnetmask);
    inet_aton("10.0.2.2", &plan.vhost);
    inet_aton("10.0.2.3", &plan.vnameserver);
    inet_aton("10.0.2.15", &plan.vdhcp_start);
    return plan;
}

class user_network final : public wire {
public:
    ~user_network() override {
        if (slirp) slirp_cleanup(slirp);
    }

    bool start() {
        address = guest_address;
        // libslirp asks for timers only on behalf of IPv6, which is off.
        callbacks.send_packet = take_frame;
        callbacks.clock_get_ns = clock_ns;
        callbacks.guest_error = [](const char*, void*) {};
        callbacks.register_poll_fd = [](int, void*) {};
        callbacks.unregister_poll_fd = [](int, void*) {};
        callbacks.notify = [](void*) {};
        const SlirpConfig plan = network_plan();
        slirp = slirp_new(&plan, &callbacks, this);
        return slirp != nullptr;
    }

    bool send(const uint8_t* bytes, size_t size) override {
        // slirp_input returns nothing, so a frame that libslirp drops still counts as sent.
        slirp_input(slirp, bytes, static_cast<int>(size));
        return true;
    }

    void receive(int timeout_ms) override {
        auto timeout = static_cast<uint32_t>(timeout_ms);
        watched.clear();
        slirp_pollfds_fill(slirp, &timeout, watch, this);
        // libslirp may have lowered timeout for its own timers. A frame already in arrived must
        // not wait, so poll then only looks: with 100 ms asked for and a frame at hand, wait is 0.
        const int wait = arrived.empty() ? std::min(timeout_ms, static_cast<int>(timeout)) : 0;
        const bool failed = poll(watched.data(), watched.size(), wait) < 0;
        // Needed after a failed poll too; the flag then keeps libslirp from acting on the sockets'
        // events.
        slirp_pollfds_poll(slirp, failed, events_of, this);
    }

private:
    static user_network& self(void* opaque) {
        return *static_cast<user_network*>(opaque);
    }

    static ssize_t take_frame(const void* bytes, size_t size, void* opaque) {
        const auto* first = static_cast<const uint8_t*>(bytes);
        self(opaque).arrived.emplace_back(first, first + size);
        return static_cast<ssize_t>(size);
    }

    static int64_t clock_ns(void* /*opaque*/) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::nanoseconds(now).count();
    }

    static int watch(int fd, int events, void* opaque) {
        pollfd& entry = self(opaque).watched.emplace_back(pollfd{fd, 0, 0});
        for (const auto& event : poll_events) {
            if (events & event.slirp) entry.events |= event.system;
        }
        // libslirp hands this index back to events_of within the same receive, so watched must not
        // be cleared or reordered between the two.
        return static_cast<int>(self(opaque).watched.size()) - 1;
    }

    static int events_of(int index, void* opaque) {
        int events = 0;
        for (const auto& event : poll_events) {
            if (self(opaque).watched[index].revents & event.system) events |= event.slirp;
        }
        return events;
    }

    // libslirp keeps a pointer to this table, so it has to live as long as the stack does.
    SlirpCb callbacks{};
    Slirp* slirp = nullptr;
    std::vector<pollfd> watched;
};

} // namespace

std::unique_ptr<wire> open_user_network(std::string& reason) {
    auto network = std::make_unique<user_network>();
    if (network->start()) return network;
    reason = "libslirp did not start";
    return nullptr;
}

} // namespace tarnel::pc
