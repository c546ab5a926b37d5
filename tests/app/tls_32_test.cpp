/*
 * Tests how the 32-bit program sets up TLS and what it does when that fails. Three OpenSSL
 * functions are replaced by wrappers that can refuse, or take notes, and otherwise pass the call
 * on to the library. The globals steer the wrappers and collect their notes, so the fixture resets
 * them before each test. SMTPSEC=S goes through STARTTLS, while SMTPSEC=T begins the handshake
 * without waiting for a greeting.
 */
#include "app/tls.h"

#include <filesystem>

#include <unistd.h>

#include "tests/support/mail.h"

namespace {

bool refuse_host_names;
int unseeded_answers;
std::vector<bool> handshakes_without_tls1;

} // namespace

// The linker routes the system's calls of these library functions here.
extern "C" {
// The linker binds the __real_ names to the library's own functions, so these need no definition
// here.
int __real_X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM* check, const char* address);
int __real_RAND_status();
int __real_SSL_connect(SSL* connection);

int __wrap_X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM* check, const char* address) {
    return refuse_host_names ? 0 : __real_X509_VERIFY_PARAM_set1_ip_asc(check, address);
}

int __wrap_RAND_status() {
    // The first unseeded_answers calls report an unseeded generator, and later ones get the true
    // answer.
    return unseeded_answers-- > 0 ? 0 : __real_RAND_status();
}

int __wrap_SSL_connect(SSL* connection) {
    // Noted before the handshake, so that failed attempts are recorded too.
    handshakes_without_tls1.push_back(SSL_get_options(connection) & SSL_OP_NO_TLSv1);
    return __real_SSL_connect(connection);
}
}

namespace tarnel::test {
namespace {

// The scripted host speaks no TLS, so every handshake fails; tests/e2e has the ones that succeed.
struct Tls : Mail {
    Tls() {
        refuse_host_names = false;
        unseeded_answers = 0;
        handshakes_without_tls1.clear();
        offer_starttls();
    }

    void offer_starttls() {
        // The offer is in small letters and must still be recognised.
        host->replies["EHLO"] = "250-SIZE 25000000\r\n250 starttls\r\n";
        host->replies["STAR"] = "220 go ahead\r\n";
    }
};

TEST_F(Tls, EachStepBeforeTheHandshakeHasItsMessageAndCode) {
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"greeting", "SMTP host initially connected, but no 220 response.", "-20"},
        {"EHLO", "SMTP host initially answered, but no STARTTLS \"advertisement\" found.", "-24"},
        {"STAR", "STARTTLS issued, but no 220 response.", "-28"},
    };
    for (const auto& [step, message, code] : cases) {
        prepare();
        offer_starttls();
        // One reply fails all three steps: its last line has the code 454, although the text
        // before and after that holds STARTTLS and 220.
        host->replies[step] = "250-STARTTLS\r\n454 no 220\r\n";
        EXPECT_EQ(run("SMTPSEC=S\n"), 8);
        EXPECT_THAT(world.console, HasSubstr(message + "  No mail sent.\nSending:  QUIT"));
        EXPECT_THAT(world.console, HasSubstr("returned:  " + code + ".\n"));
    }
}

TEST_F(Tls, AFailedHandshakeIsRetriedOnceWithoutTls1) {
    EXPECT_EQ(run(credentials + std::string("SMTPSEC=T\n")), 8);
    // The first attempt allows TLS 1.0 and the second forbids it. Each needs a connection of its
    // own, because a failed handshake leaves the old one unusable.
    EXPECT_THAT(handshakes_without_tls1, ElementsAre(false, true));
    EXPECT_EQ(host->connections, 2);
    EXPECT_THAT(world.console,
                HasSubstr("on SMTP host:  192.0.2.1 . . .\n"
                          "Setting up a secure (TLS/SSL) connection.  . . .\n"
                          "Unable to make a secure connection to SMTP host.  No mail sent.\n"
                          "Sending:  QUIT\r\nReceived: \ncallmta(user, pass) returned:  -32.\n"));
    // QUIT stands in the log, but it must not reach the host in plain text.
    EXPECT_THAT(host->received, Not(HasSubstr("QUIT")));
}

TEST_F(Tls, WithoutANameToCheckThereIsNoHandshakeAndNothingMoreInPlain) {
    refuse_host_names = true;
    EXPECT_EQ(run(credentials + std::string("SMTPSEC=S\n")), 8);
    EXPECT_THAT(handshakes_without_tls1, IsEmpty());
    // Both attempts stop after STARTTLS. The comparison is exact, so neither credentials nor QUIT
    // can have followed.
    EXPECT_EQ(host->received, "EHLO \r\nSTARTTLS\r\nEHLO \r\nSTARTTLS\r\n");
    EXPECT_THAT(world.console, HasSubstr("returned:  -32.\n"));
}

TEST_F(Tls, TheSeedFileIsRenewedOnlyWhenTheGeneratorNeedsSeeding) {
    // The process number keeps test runs that happen at the same time from sharing a file.
    const std::string seed_file = ::testing::TempDir() + "seed" + std::to_string(getpid());
    setenv("RANDFILE", seed_file.c_str(), 1);
    seed_prng_if_needed();
    EXPECT_FALSE(std::filesystem::exists(seed_file));
    unseeded_answers = INT_MAX; // it must come back even from a generator that is never content
    seed_prng_if_needed();
    // remove returns true only if the file was there, so this both checks that it was written and
    // clears it away.
    EXPECT_TRUE(std::filesystem::remove(seed_file));
}

} // namespace
} // namespace tarnel::test
