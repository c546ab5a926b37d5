/*
 * Simulates the machine under the program: clock, wire, packet driver, files, console and exit,
 * with their state in world and stage. power_on has to run first and starts both anew, along with
 * the program's own static state. Frames that the program sends go straight to
 * world.on_frame_sent, while injected ones wait in the wire until their tick. pc::run_hardware
 * delivers them and moves the clock on when nothing happens. dos::exit throws program_exit, so a
 * test can catch an exit and look at its code.
 */
#include "tests/support/scripted.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fnmatch.h>
#include <malloc.h>
#include <unistd.h>

#include "platform/dos.h"

extern "C" char system_state_start[], system_state_end[];

namespace tarnel::test {
namespace {

// More clock readings than any one poll makes, so the clock stands still during a poll.
constexpr int turns_per_idle_step = 40;
constexpr uint32_t max_idle_steps = 65'536; // an hour, tick by tick

// Frames due in the same tick arrive in the order of injection, since a multimap keeps equal keys
// in that order.
struct scripted_wire final : pc::wire {
    bool send(const uint8_t* first, size_t size) override {
        if (world.on_frame_sent) world.on_frame_sent(bytes(first, first + size));
        return true;
    }

    void receive(int /*timeout_ms*/) override {
        for (; !coming.empty() && coming.begin()->first <= world.ticks;
             coming.erase(coming.begin())) {
            arrived.push_back(coming.begin()->second);
        }
    }

    std::multimap<uint32_t, bytes> coming;
};

struct open_file {
    std::string path;
    std::string content;
    size_t position;
};

struct backstage {
    scripted_wire wire;
    pc::packet_driver driver{wire};
    int quiet_turns = 0;
    uint32_t idle_steps = 0;
    std::vector<open_file> handles;
    std::vector<void (*)()> exit_handlers;
};

std::unique_ptr<backstage> stage;

// The stretch is full of the sanitizer's guard zones, which memcpy would trip over.
void copy_unchecked(void* to, const void* from, size_t size) {
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
}

void restore_system_state() {
    // The first call saves the state and later ones bring it back, so the first power_on has to
    // come before anything has changed it.
    static std::vector<char> at_start;
    if (at_start.empty()) {
        at_start.resize(system_state_end - system_state_start);
        copy_unchecked(at_start.data(), system_state_start, at_start.size());
    }
    copy_unchecked(system_state_start, at_start.data(), at_start.size());
}

FILE* open_console() {
    cookie_io_functions_t functions{};
    functions.write = [](void*, const char* text, size_t size) {
        world.console.append(text, size);
        return show_console ? write(STDOUT_FILENO, text, size) : static_cast<ssize_t>(size);
    };
    std::fflush(stdout);
    FILE* console = fopencookie(nullptr, "w", functions);
    // Unbuffered, so text is in world.console as soon as it is printed.
    std::setvbuf(console, nullptr, _IONBF, 0);
    return console;
}

std::string canonical(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(), [](char c) { return std::toupper(c); });
    return path.rfind(".\\", 0) == 0 ? path.substr(2) : path;
}

} // namespace

scripted_world world;
bool show_console = true;

void insist(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "scripted platform: %s\n", what);
    std::abort();
}

void power_on(pc::link_class kind, uint8_t vector) {
    static FILE* const console = open_console();
    stdout = console;
    restore_system_state();
    pc::boot(pc::default_load_segment);
    world = {};
    stage = std::make_unique<backstage>();
    stage->wire.kind = kind;
    stage->wire.address = own_hw;
    if (vector != 0) install_driver(vector);
}

void install_driver(uint8_t vector) {
    pc::hook_driver_vector(vector, [](real_registers& registers) {
        // Recorded before the driver runs, so these are the registers as the caller set them,
        // refused calls included.
        world.driver_calls.push_back(registers);
        if (world.driver_refuses && world.driver_refuses(registers)) {
            registers.flags |= carry_flag;
        } else {
            stage->driver.serve(registers);
        }
    });
}

size_t open_driver_handles() {
    return stage->driver.open_handles();
}

bool link_is_slip() {
    return stage->wire.kind == pc::link_class::slip;
}

void inject_frame(const bytes& frame, uint32_t delay) {
    stage->wire.coming.emplace(world.ticks + delay, frame);
}

void advance_clock(uint32_t ticks) {
    world.ticks += ticks;
    stage->quiet_turns = 0;
}

void run_exit_handlers() {
    while (!stage->exit_handlers.empty()) {
        const auto handler = stage->exit_handlers.back();
        // Taken off before it runs, so a handler that itself exits does not run twice.
        stage->exit_handlers.pop_back();
        handler();
    }
}

int exit_code_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const program_exit& end) {
        return end.code;
    }
    // -1 stands for a plain return, so an exit with code -1 would look the same.
    return -1;
}

} // namespace tarnel::test

namespace tarnel {

using test::stage;
using test::world;

void pc::run_hardware() {
    stage->wire.receive(0);
    if (stage->driver.deliver()) stage->quiet_turns = 0;
    // After 40 turns without a delivery the next one moves the clock, so a program that waits in a
    // loop sees time pass. The steps add up until the next power_on and do not start again with
    // each wait.
    if (++stage->quiet_turns > test::turns_per_idle_step) {
        test::insist(++stage->idle_steps < test::max_idle_steps, "the program hangs");
        test::advance_clock(world.ticks_per_idle_step);
    }
    // The program's count starts again each day, while world.ticks runs on.
    set_tick_count(world.ticks % ticks_per_day);
}

int dos::open(const char* path, file_mode mode) {
    const auto file = world.files.find(test::canonical(path));
    if (file == world.files.end()) return -1;
    // Text ends before the first ctrl_z; without one, find gives npos and substr takes it all.
    const size_t end = mode == file_mode::text ? file->second.find(ctrl_z) : std::string::npos;
    stage->handles.push_back({file->first, file->second.substr(0, end), 0});
    ++world.open_files;
    return static_cast<int>(stage->handles.size()) - 1;
}

int dos::read(int file, void* buffer, size_t size) {
    test::open_file& opened = stage->handles.at(file);
    const size_t count = opened.content.copy(static_cast<char*>(buffer), size, opened.position);
    opened.position += count;
    const auto flaw = world.unreadable_from.find(opened.path);
    // With a flaw at 100 in a longer file, reads of 64 bytes get 64 and then -1, as the second
    // would reach 128.
    if (flaw != world.unreadable_from.end() && opened.position > flaw->second) return -1;
    return static_cast<int>(count);
}

void dos::close(int /*file*/) {
    --world.open_files;
}

bool dos::rename(const char* from, const char* to) {
    if (world.files.count(test::canonical(to))) return false;
    // from has to name an existing file, since key() needs a node that is not empty.
    auto file = world.files.extract(test::canonical(from));
    file.key() = test::canonical(to);
    world.files.insert(std::move(file));
    return true;
}

bool dos::findfirst(const char* pattern, find_record& found) {
    const std::string wanted = test::canonical(pattern);
    const size_t directory_length = wanted.rfind('\\') + 1;
    for (const auto& [path, content] : world.files) {
        // Without this, *.MSG would match MAIL\A.MSG too, as fnmatch lets the star run across a
        // backslash.
        if (path.rfind('\\') + 1 != directory_length) continue;
        if (fnmatch(wanted.c_str(), path.c_str(), FNM_NOESCAPE) != 0) continue;
        std::snprintf(found.name, sizeof found.name, "%s", path.c_str() + directory_length);
        return true;
    }
    return false;
}

const char* dos::program_path() {
    return world.program_path.c_str();
}

const char* dos::date_text() {
    return "Tue Jan  1 00:00:00 1980\n";
}

bool dos::kbhit() {
    pc::interrupt_time();
    return false;
}

void dos::sleep(unsigned seconds) {
    // Only recorded; the clock does not move.
    world.pauses.push_back(seconds);
}

size_t dos::block_size(void* block) {
    return malloc_usable_size(block);
}

void dos::atexit(void (*handler)()) {
    stage->exit_handlers.push_back(handler);
}

void dos::exit(int code) {
    // Handlers run before the throw, while the caller's objects still exist.
    test::run_exit_handlers();
    throw test::program_exit{code};
}

} // namespace tarnel

extern "C" void* __real_malloc(size_t size);

extern "C" void* __wrap_malloc(size_t size) {
    if (size == 0) return nullptr; // as C allows; the sanitizer's malloc would serve a byte
    // The next malloc_failures calls fail, and then memory is served again; calls for 0 bytes use
    // none of them up.
    if (tarnel::world.malloc_failures == 0) return __real_malloc(size);
    --tarnel::world.malloc_failures;
    return nullptr;
}

// The system keeps some blocks until the program ends, and power_on forgets them. TARNEL32's
// operator new is malloc, which the sanitizer's own sized delete would take amiss.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:alloc_dealloc_mismatch=0";
}
