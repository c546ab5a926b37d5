/*
 * Feeds configuration files to the reader and checks the settings and the console text that
 * result. Most tests go through configure(), which writes TARNEL.CFG, reads it and expects success
 * with no file left open. PRINT lines serve as a probe: they show which lines were applied, in
 * what order and with what value. The tests on search order, includes and read errors place their
 * files themselves, as they need several or expect a failure.
 */
#include "net/config/reader.h"

#include "net/config/settings.h"
#include "net/services/names.h"
#include "net/startup.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

using Config = Machine;

void configure(const std::string& file) {
    plug_in();
    stack_init();
    world.files["TARNEL.CFG"] = file;
    EXPECT_EQ(cfg_read(nullptr), 0);
    EXPECT_EQ(world.open_files, 0);
}

// Keys ignore case, and blanks and equals signs in a value vanish unless quoted. A # or ; starts a
// comment. A carriage return ends a line even within quotes, while a last line without an end is
// not applied. A zero byte is skipped, and 0x1A ends the file. The longest value that fits here
// has 79 characters.
TEST_F(Config, LineGrammar) {
    const std::pair<std::string, std::string> cases[] = {
        {" print\t= a B \r\n", "aB\n"},
        {"PRINT=\"a =#;\"b\n", "a =#;b\n"},
        {"PRINT=YQ==\n", "YQ\n"},
        {"PRINT=a #b\"c\nPRINT=d;e\n#PRINT=f\n", "a\nd\n"},
        {"PRINT=\"a \rPRINT=b c\n", "a \nbc\n"},
        {"PRINT=\n=a\nPRINT\nPRINTS=a\n", ""},
        {"PRINT=a\nPRINT=b", "a\n"},
        {std::string("PR\0INT=a\n\x1APRINT=b\n", 18), "a\n"},
        {std::string(5000, '\n') + "PRINT=" + std::string(79, 'v') + "\n",
         std::string(79, 'v') + "\n"},
    };
    for (const auto& [file, printed] : cases) {
        configure(file);
        EXPECT_EQ(world.console, printed) << file;
    }
}

// One character more than fits. The message names the key but not the value, since that may be a
// password, and the next line still applies.
TEST_F(Config, AnOverlongLineIsSkippedWithoutShowingItsValue) {
    configure("B64PASSW=" + std::string(80, 's') + "\nPRINT=next\n");
    EXPECT_EQ(world.console, "Config line for B64PASSW is too long, skipped.\nnext\n");
    EXPECT_STREQ(b64_password, "");
}

TEST_F(Config, SearchOrder) {
    const char* const order[] = {"C:\\BIN\\TARNEL.CFG", "TARNEL.CFG", "TCP.CFG",
                                 "C:\\BIN\\TCP.CFG"};
    for (const char* path : order) world.files[path] = "PRINT=" + std::string(path) + "\n";
    // Every round removes the file that has just won, so the next one in the order must be found.
    for (const std::string path : order) {
        world.console.clear();
        cfg_read(nullptr);
        EXPECT_EQ(world.console, path + "\n");
        world.files.erase(path);
    }
    EXPECT_EQ(cfg_read("NONE.CFG"), -1);
    EXPECT_THAT(world.console, EndsWith("Config file not found\n"));

    // Without a backslash in the program's path, its directory is what the colon ends, here the
    // bare drive.
    world.program_path = "A:TARNEL.EXE";
    world.files["A:OTHER.CFG"] = "";
    cfg_set_name("OTHER.CFG");
    EXPECT_EQ(cfg_read(nullptr), 0);
}

// Later lines win, wherever they stand: MSS=2 replaces the 1 from before the include, and
// SOCKDELAY=3 replaces the 2 from inside it. A question mark silences the complaint about a file
// that is missing.
TEST_F(Config, IncludedLinesApplyInPlace) {
    world.files["INNER"] = "MSS=2\nSOCKDELAY=2\n";
    world.files["OUTER"] = "MSS=1\nINCLUDE=?inner\nSOCKDELAY=3\nINCLUDE=?none\nINCLUDE=none\n";
    cfg_read("OUTER");
    EXPECT_EQ(std::pair(mss, sock_delay), (std::pair<uint16_t, uint16_t>(2, 3)));
    EXPECT_EQ(world.console, "Unable to open 'none'\n");
}

// The file itself and eight nested copies make nine lines of x. The complaint comes first, because
// the innermost copy meets its INCLUDE before its PRINT.
TEST_F(Config, IncludesNestEightDeep) {
    configure("INCLUDE=TARNEL.CFG\nPRINT=x\n");
    EXPECT_EQ(world.console, "Unable to open 'TARNEL.CFG'\nx\nx\nx\nx\nx\nx\nx\nx\nx\n");
}

// SELF includes itself twice. If the second INCLUDE were tried again on the way back, eight levels
// would print 255 lines instead of eight. Once the outermost include is done, NEXT can be read as
// usual.
TEST_F(Config, AtTheDepthLimitIncludesRestUntilTheOutermostReturns) {
    world.files["OUTER"] = "INCLUDE=self\nINCLUDE=next\n";
    world.files["SELF"] = "INCLUDE=?self\nINCLUDE=?self\nPRINT=x\n";
    world.files["NEXT"] = "PRINT=next\n";
    cfg_read("OUTER");
    EXPECT_EQ(world.console, "x\nx\nx\nx\nx\nx\nx\nx\nnext\n");
}

TEST_F(Config, AReadErrorFailsTheStart) {
    // Longer than TARNEL32's buffer, so that both programs apply lines before they meet the flaw.
    const std::string filler(5000, '\n');
    // The flaw sits within the filler, wherever it is placed, so the file has been read in part.
    // It must stop the start from any depth, before a DHCP request goes out, and with the driver
    // released.
    for (const char* damaged : {"TARNEL.CFG", "NEEDED", "OPTIONAL"}) {
        plug_in();
        world.files["TARNEL.CFG"] = "MY_IP=DHCP\nINCLUDE=needed\n" + filler + "PRINT=behind\n";
        world.files["NEEDED"] = "INCLUDE=?optional\n" + filler;
        world.files["OPTIONAL"] = filler;
        world.unreadable_from[damaged] = 4500;
        EXPECT_EQ(exit_code_of(net_startup_or_exit), 1) << damaged;
        EXPECT_EQ(world.console, "Error reading config file\n");
        EXPECT_THAT(world.pauses, ElementsAre(15));
        EXPECT_THAT(network.sent, IsEmpty());
        EXPECT_EQ(open_driver_handles(), 0U);
        EXPECT_EQ(world.open_files, 0);
    }
}

// An ETHIP line counts when its hardware address is that of this machine, 02AABBCCDDEE; one for
// another machine, or with too few digits, changes nothing. If it matches but gives no address,
// the address becomes 0. A fixed address does not reset the mode that an earlier DHCP line has
// set.
TEST_F(Config, OwnAddress) {
    const std::tuple<const char*, int, uint32_t> cases[] = {
        {"MY_IP=bootp\n", 1, 0},
        {"IP=E\n", 7, 0},
        {"MY_IP=dhcp\nMY_IP=192.0.2.10\n", 3, own_ip},
        {"ETHIP=02:aa:BB:cc:DD:ee,192.0.2.10\n", 0, own_ip},
        {"ETHIP=02AABBCCDDEE,192.0.2.10\nETHIP=02AABBCCDDEF,192.0.2.1\n", 0, own_ip},
        {"IP=192.0.2.10\nETHIP=02AABBCCDD,192.0.2.1\n", 0, own_ip},
        {"IP=192.0.2.10\nETHIP=02AABBCCDDEE\n", 0, 0},
    };
    for (const auto& [file, mode, address] : cases) {
        configure(file);
        EXPECT_EQ(address_mode, mode) << file;
        EXPECT_EQ(my_ip_addr, address) << file;
    }
}

// The last colon separates the port. If what follows is not a usable port, the whole value stays
// the name and the port is 25. The value is cut to 49 characters before it is split, so of ":587"
// behind 47 letters only ":5" remains.
TEST_F(Config, SmtpHostAndPort) {
    const std::tuple<std::string, std::string, native_uint> cases[] = {
        {"mail:587", "mail", 587},
        {"a:1:65534", "a:1", 65534},
        {"mail:65535", "mail:65535", 25},
        {"mail:", "mail:", 25},
        {std::string(47, 'h') + ":587", std::string(47, 'h'), 5},
    };
    for (const auto& [value, name, port] : cases) {
        configure("SMTPHOST=" + value + "\n");
        EXPECT_EQ(smtp_host, name);
        EXPECT_EQ(smtp_port, port);
    }
}

// The expected numbers are the first letter, with bit 0x20 cleared, XORed with 'N': S gives 0x53 ^
// 0x4E = 29, and N gives 0. The real-mode program stays at 0 whatever the value.
TEST_F(Config, SecurityLetters) {
    for (const auto& [value, security] :
         {std::pair{"none", 0U}, {"starttls", 29}, {"TLS", 26}, {"OFF", 1}, {"0", 94}}) {
        configure("SMTPSEC=" + std::string(value) + "\n");
        EXPECT_EQ(smtp_security, real_mode ? 0 : security) << value;
    }
}

// Numbers wrap at 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. DOMAINTO has no number here
// and comes out as four times SOCKDELAY. Overlong texts are cut, a repeated or unknown COOKIE is
// not counted again, and the eleventh name server is dropped.
TEST_F(Config, NumbersTextsAndLists) {
    const std::string too_long(79, 'x');
    std::string file = "SOCKDELAY=70000\nBOOTPTO=-1\nDOMAINTO=x\nINACTIVE=4s\nDATATIMEOUT=5\n"
                       "BOOTP=0.0.0.6\nCOOKIE=0.0.0.7\nCOOKIE=0.0.0.7\nCOOKIE=nowhere\n";
    for (const char* key : {"HOSTNAME=", "B64USRID=", "MAILDIR=", "DOMAINSLIST="}) {
        file += key + too_long + "\n";
    }
    for (int i = 1; i <= 11; ++i) file += "NAMESERVER=0.0.0." + std::to_string(i) + "\n";
    configure(file);

    EXPECT_THAT(
        (std::vector{sock_delay, bootp_timeout, domain_timeout, inactive_timeout, data_timeout}),
        ElementsAre(4464, 65535, 4 * 4464, 4, 5));
    EXPECT_THAT(
        (std::vector{strlen(host_name), strlen(b64_userid), strlen(mail_dir), strlen(domain_name)}),
        ElementsAre(49, 49, 67, 79));
    EXPECT_EQ(bootp_server, 6U);
    EXPECT_EQ(cookie_server_count, 1);
    EXPECT_THAT(nameservers, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
}

// The size does not count the terminating zero, so four letters need a size of 4 and five bytes.
// With size 0 the result is the stored name itself, not a copy.
TEST_F(Config, NamesAreHandedOutWholeOrNotAtAll) {
    char buffer[] = "????";
    EXPECT_EQ(get_host_name(nullptr, 0), nullptr);
    EXPECT_STREQ(get_domain_name(buffer, 4), "");
    char name[] = "abcd";
    set_host_name(name);
    EXPECT_EQ(get_host_name(buffer, 0), name);
    EXPECT_STREQ(get_host_name(buffer, 4), "abcd");
    EXPECT_STREQ(get_host_name(buffer, 3), "");
}

} // namespace
} // namespace tarnel::test
