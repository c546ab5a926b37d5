// A whole run, with a message file and the host's replies from the input. While the host behaves,
// it must get exactly the file's text or nothing, and the file's name must tell which.
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include "app/exchange.h"
#include "app/run.h"
#include "tests/support/network.h"

namespace tarnel::test {
namespace {

constexpr size_t first_piece = 28671;

std::string stuffed_text(const std::string& file) {
    std::string wire;
    for (size_t i = file.find("\r\n\r\n") + 4; i < file.size(); ++i) {
        wire.append(file[i] == '.' && file[i - 1] == '\n' ? 2 : 1, file[i]);
    }
    return wire;
}

// A sound beginning of any length, so that the input gets to try every part of the file.
std::string make_file(FuzzedDataProvider& input) {
    const std::string envelope = "$$<a>\r\nT b\r\n\r\n";
    const auto choice = input.ConsumeIntegral<uint8_t>();
    const std::string start =
        choice >= 0xF0 ? envelope + std::string(first_piece - envelope.size() - choice % 16, 'x')
                       : envelope.substr(0, choice % 16);
    return start + input.ConsumeRemainingBytesAsString();
}

void check_outcome(const mail_host& host, const std::string& file, int code) {
    const bool renamed = world.files.count("A.MS$") != 0;
    insist(renamed == (code == exit_all_sent), "the exit code belies the file's name");
    insist(host.texts == (renamed ? std::vector{stuffed_text(file)} : std::vector<std::string>{}),
           "the host did not get the file's text");
    for (const std::string& command : host.commands) {
        insist(command.find_first_of("\r\n\0", 0, 3) == std::string::npos,
               "a command was smuggled in");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    show_console = false;
    FuzzedDataProvider input(data, size);
    plug_in();
    world.ticks_per_idle_step = 8;
    mail_host host;
    const bool host_behaves = input.ConsumeBool();
    for (auto& [step, reply] : host.replies) {
        if (host_behaves || input.ConsumeIntegral<uint8_t>() % 4 != 3) continue;
        reply.resize(input.ConsumeIntegralInRange<size_t>(0, reply.size()));
        reply += input.ConsumeRandomLengthString();
        reply.append(input.ConsumeIntegral<uint8_t>() == 0xFF ? workbuf_size : 0, 'x');
    }
    const std::string file = world.files["A.MSG"] = make_file(input);
    world.files["TARNEL.CFG"] =
        static_address + std::string("SMTPHOST=192.0.2.1\nB64USRID=u\nB64PASSW=p\nSOCKDELAY=3\n");

    const int code = mail_run(1, nullptr);
    if (host_behaves) check_outcome(host, file, code);
    run_exit_handlers();
    free(workbuf);
    return 0;
}

} // namespace tarnel::test
