#include "platform/linux/wire.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/if_tun.h>

namespace tarnel::pc {
namespace {

class device final : public wire {
public:
    ~device() override {
        if (fd >= 0) close(fd);
    }

    bool attach(const std::string& name) {
        // Attaching would create a missing device, and that one would lead nowhere.
        if (name.size() >= IFNAMSIZ || if_nametoindex(name.c_str()) == 0) {
            errno = ENODEV;
            return false;
        }
        ifreq request{};
        name.copy(request.ifr_name, IFNAMSIZ - 1);
        request.ifr_flags = (kind == link_class::ethernet ? IFF_TAP : IFF_TUN) | IFF_NO_PI;
        fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || ioctl(fd, TUNSETIFF, &request) != 0) return false;
        if (kind == link_class::slip) return true;

        // The neighbour of the device's own address is as unique and as lasting as that one.
        if (ioctl(fd, SIOCGIFHWADDR, &request) != 0) return false;
        std::memcpy(address.data(), request.ifr_hwaddr.sa_data, address.size());
        address.back() ^= 1;
        return true;
    }

    bool send(const uint8_t* bytes, size_t size) override {
        return write(fd, bytes, size) == static_cast<ssize_t>(size);
    }

    void receive(int timeout_ms) override {
        if (timeout_ms > 0) {
            pollfd readable{fd, POLLIN, 0};
            poll(&readable, 1, timeout_ms);
            // A device that has been removed reports an error at once, every time.
            if (readable.revents & POLLERR) poll(nullptr, 0, timeout_ms);
        }
        const ssize_t size = read(fd, buffer.data(), buffer.size());
        if (size > 0) arrived.emplace_back(buffer.begin(), buffer.begin() + size);
    }

private:
    int fd = -1;
    std::array<uint8_t, 0x10000> buffer{};
};

} // namespace

std::unique_ptr<wire> open_device(link_class kind, const std::string& name, std::string& reason) {
    auto opened = std::make_unique<device>();
    opened->kind = kind;
    if (opened->attach(name)) return opened;
    reason = std::strerror(errno);
    return nullptr;
}

} // namespace tarnel::pc
