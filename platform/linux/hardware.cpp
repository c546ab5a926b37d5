// The PC's timer and network card. There are no threads and no signals: both get their turn when
// the program calls into the layer with interrupts enabled.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/linux/packet_driver.h"

namespace tarnel::pc {
namespace {

using std::chrono::steady_clock;
using tick_span = std::chrono::duration<double, std::ratio<86'400, ticks_per_day>>;

constexpr uint8_t driver_vector = 0x60;

// The stack polls without ever pausing. It reads the clock a dozen times between two frames of a
// transfer, so this many turns with nothing moving can only mean that it is waiting.
constexpr int turns_before_idle = 200;

steady_clock::time_point last_midnight() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::chrono::seconds of_day((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec);
    return steady_clock::now() - of_day;
}

std::unique_ptr<wire> open_wire(const std::string& choice, std::string& reason) {
    const std::string scheme = choice.substr(0, 4);
    if (choice == "user") return open_user_network(reason);
    if (scheme == "tap:") return open_device(link_class::ethernet, choice.substr(4), reason);
    if (scheme == "tun:") return open_device(link_class::slip, choice.substr(4), reason);
    reason = "expected user, tap:NAME or tun:NAME";
    return nullptr;
}

class hardware {
public:
    static hardware& instance() {
        static hardware the_only_one;
        return the_only_one;
    }

    void take_turn() {
        if (driver) move_frames();
        set_tick_count(static_cast<uint64_t>(since_midnight().count()) % ticks_per_day);
    }

private:
    hardware() {
        const char* variable = std::getenv("PKTDRV");
        const std::string choice = variable ? variable : "user";
        std::string reason;
        network = open_wire(choice, reason);
        if (!network) {
            std::printf("PKTDRV=%s: %s.\n", choice.c_str(), reason.c_str());
            return;
        }
        driver = std::make_unique<packet_driver>(*network);
        hook_driver_vector(driver_vector, [](real_registers& registers) {
            instance().quiet_turns = 0;
            instance().driver->serve(registers);
        });
    }

    tick_span since_midnight() const {
        return steady_clock::now() - midnight;
    }

    // Every deadline is a tick count, so nothing but a frame can matter before the next tick.
    int milliseconds_to_next_tick() const {
        const tick_span now = since_midnight();
        const tick_span next(static_cast<double>(static_cast<uint64_t>(now.count()) + 1));
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
    }

    void move_frames() {
        if (network->arrived.empty()) {
            const bool idle = ++quiet_turns >= turns_before_idle;
            network->receive(idle ? milliseconds_to_next_tick() : 0);
            if (idle) quiet_turns = 0;
        }
        if (driver->deliver()) quiet_turns = 0;
    }

    const steady_clock::time_point midnight = last_midnight();
    std::unique_ptr<wire> network;
    std::unique_ptr<packet_driver> driver;
    int quiet_turns = 0;
};

} // namespace

void run_hardware() {
    hardware::instance().take_turn();
}

} // namespace tarnel::pc
