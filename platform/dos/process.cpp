// The life of the program under DOS: arguments, initialisers, exit; and time and the keyboard.
#include "platform/dos.h"

#include <stdio.h>

#include "platform/dos/system_call.h"

using procedure = void (*)();

extern "C" const procedure initialisers_start[], initialisers_end[];
int main(int argc, char** argv);

namespace tarnel::dos {
namespace {

constexpr uint16_t prefix_environment = 0x2C;
constexpr uint16_t prefix_command_tail = 0x80;
constexpr int longest_command_tail = 127;
constexpr int max_exit_handlers = 8;

char command_tail[longest_command_tail + 1];
char own_path[max_path + 1];
char* arguments[1 + (longest_command_tail + 1) / 2 + 1];

procedure exit_handlers[max_exit_handlers];
int exit_handler_count;

template <typename Value>
Value peek(far_pointer address) {
    Value value{};
    far_read(&value, address, sizeof value);
    return value;
}

// Since DOS 3 it follows the environment's closing pair of zero bytes and a count word.
void read_own_path(uint16_t prefix) {
    far_pointer at = make_far(peek<uint16_t>(make_far(prefix, prefix_environment)), 0);
    if (at.segment == 0) return;
    while (peek<uint16_t>(at) != 0) at = at + 1;
    far_read(own_path, at + 2 * sizeof(uint16_t), max_path);
}

int split_command_tail(uint16_t prefix) {
    const far_pointer tail = make_far(prefix, prefix_command_tail);
    far_read(command_tail, tail + 1, peek<uint8_t>(tail) & longest_command_tail);
    int count = 0;
    arguments[count++] = own_path;
    bool in_word = false;
    for (char* at = command_tail; *at; ++at) {
        if (*at == ' ' || *at == '\t' || *at == '\r') *at = '\0';
        if (*at && !in_word) arguments[count++] = at;
        in_word = *at != '\0';
    }
    return count;
}

} // namespace

extern "C" void run_exit_handlers() {
    while (exit_handler_count > 0) exit_handlers[--exit_handler_count]();
}

extern "C" void run_program(uint16_t prefix) {
    read_own_path(prefix);
    const int count = split_command_tail(prefix);
    for (const procedure* step = initialisers_start; step != initialisers_end; ++step) (*step)();
    exit(main(count, arguments));
}

void atexit(procedure handler) {
    if (exit_handler_count < max_exit_handlers) exit_handlers[exit_handler_count++] = handler;
}

void exit(int code) {
    run_exit_handlers();
    system_call({uint16_t(fn_exit | (code & 0xFF))});
    __builtin_unreachable();
}

const char* program_path() {
    return own_path;
}

const char* date_text() {
    static constexpr char days[][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr char months[][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static char text[sizeof "Thu Jan  1 00:00:00 1980\n"];
    const real_registers date = system_call({fn_get_date});
    const real_registers time = system_call({fn_get_time});
    snprintf(text, sizeof text, "%s %s %2u %.2u:%.2u:%.2u %u\n", days[low_byte(date.ax)],
             months[high_byte(date.dx) - 1], low_byte(date.dx), high_byte(time.cx),
             low_byte(time.cx), high_byte(time.dx), date.cx);
    return text;
}

bool kbhit() {
    return low_byte(system_call({fn_keyboard_status}).ax) != 0;
}

// Counting the changes of the tick count needs no care at midnight.
void sleep(unsigned seconds) {
    for (unsigned ticks = seconds * 182 / 10; ticks > 0; --ticks) {
        const auto before = peek<uint8_t>(bios_tick_count);
        while (peek<uint8_t>(bios_tick_count) == before) kbhit();
    }
}

} // namespace tarnel::dos
