// Whole runs of the mail sender against the scripted SMTP host.
#pragma once

#include <optional>

#include "app/run.h"
#include "tests/support/fixture.h"

namespace tarnel::test {

struct Mail : Machine {
    static constexpr char envelope[] = "$$ <me@here>\r\nT you@there\r\n\r\n";
    static constexpr char credentials[] = "B63QKHOP=dFFuqb\nV29VJOEJ=k4XqjkA5\n";

    Mail() {
        prepare();
    }

    // A fresh machine with one message waiting, and a host that accepts everything.
    void prepare() {
        // plug_in clears the network's hooks and the files, so the host, whose constructor sets
        // the TCP hook, and the message have to come after it.
        plug_in();
        host.emplace();
        world.files["A.MSG"] = envelope + std::string("text");
    }

    static int run(const std::string& configuration = "", std::vector<std::string> arguments = {}) {
        world.files["TARNEL.CFG"] = static_address + ("SMTPHOST=192.0.2.1\n" + configuration);
        arguments.insert(arguments.begin(), "TARNEL");
        std::vector<char*> argv;
        argv.reserve(arguments.size());
        // The pointers are taken once the vector no longer grows, since moving a short string
        // would move its characters too.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        const int code = mail_run(static_cast<int>(argv.size()), argv.data());
        // A plain return runs no exit handlers, as dos::exit would, so they run here, before the
        // open files are counted.
        run_exit_handlers();
        EXPECT_EQ(world.open_files, 0);
        return code;
    }

    static std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& [name, content] : world.files) {
            if (name != "TARNEL.CFG") names.push_back(name);
        }
        return names;
    }

    std::optional<mail_host> host;
};

} // namespace tarnel::test
