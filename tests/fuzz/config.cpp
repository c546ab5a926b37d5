// A whole run, on a friendly network, with the input as its configuration file.
#include <cstdlib>

#include "app/exchange.h"
#include "app/run.h"
#include "net/startup.h"
#include "tests/support/network.h"

namespace tarnel::test {
namespace {

// A request to port 67 is given the program's own address. Whatever else arrives over UDP is taken
// for a DNS query and answered from the address it was sent to, so the reply fits whichever name
// server the configuration names.
void serve_names_and_addresses(const sent_frame& frame) {
    const bytes& request = frame.tcp.data;
    if (frame.tcp.destination_port == 67) return inject(bootp_answer(request, own_ip, {}));
    inject(udp_datagram(53, 997, dns_answer(request, {dns_record(1, be32(host_ip))}),
                        frame.ip.destination, frame.ip.source));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    show_console = false;
    setenv("SSL_CERT_FILE", "/dev/null", 1);
    plug_in();
    world.ticks_per_idle_step = 256;
    network.on_udp = serve_names_and_addresses;
    const mail_host host;
    world.files["A.MSG"] = "$$<a>\r\nT b\r\n\r\ntext";
    world.files["I"] = std::string(data, data + size);
    // The input comes in by way of INCLUDE, behind the fixed lines, so it can override both of
    // them.
    world.files["TARNEL.CFG"] = static_address + std::string("SMTPHOST=192.0.2.1\nINCLUDE=I\n");

    const int stop = exit_code_of([] { mail_run(1, nullptr); });
    insist(stop == -1 || stop == startup_no_address, "the program stopped itself");
    insist(world.open_files == 0, "a file was left open");
    // The process lives on for the next input, so what is otherwise left to the program's end is
    // done here.
    run_exit_handlers();
    free(workbuf);
    return 0;
}

} // namespace tarnel::test
