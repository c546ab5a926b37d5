/*
 * Tests callmta, which connects to the host, introduces the program and logs in, up to the point
 * where mail can be sent. The tests do this through whole runs: any failure gives exit code 8, and
 * the finer code of callmta appears only in the log, where returned supplies the expected ending.
 * The host's reply to one step at a time is replaced, and the log and the received commands show
 * how the session went on. With both credentials present the program says EHLO and may log in;
 * otherwise it says HELO.
 */
#include "app/session.h"

#include "tests/support/mail.h"

namespace tarnel::test {
namespace {

using Session = Mail;

std::string returned(int code) {
    return "callmta(user, pass) returned:  " + std::to_string(code) +
           ".\nMail file(s) still waiting to be sent.\n";
}

TEST_F(Session, FailuresBeforeAConnectionSendNothing) {
    const std::tuple<const char*, std::string, int> cases[] = {
        {"SMTPHOST=:25\n", "No SMTP host name or address present upon call to callmta( ).\n", -1},
        {"SMTPHOST=nowhere\n", "DNS lookup failed for SMTP host.", -8},
        {"SMTPHOST=198.51.100.1\n", "Unable to connect to SMTP host.", -16},
    };
    for (const auto& [configuration, message, code] : cases) {
        prepare();
        EXPECT_EQ(run(configuration), 8);
        // No QUIT appears in these endings, because there is no connection to end.
        EXPECT_THAT(world.console, EndsWith(message + "  No mail sent.\n" + returned(code)));
    }
}

TEST_F(Session, EachRefusedStepHasItsMessageAndCodeAndEndsWithQuit) {
    const std::string advice = "Try it without the userID/password data.\n";
    const std::string no_220 = "SMTP host connected, but no 220 response.  No mail sent.\n";
    const std::string no_250 = "SMTP host answered, but have no 250 response.  No mail sent.\n";
    const std::string no_login = "SMTP AUTH LOGIN failed.  No mail sent.\n" + advice;
    // Most of these refusals hold the awaited code further on, such as 220 in "554 try port 220",
    // so only the code at the start of the last line may count.
    const std::tuple<std::string, const char*, std::string, int> cases[] = {
        {"greeting", "554 try port 220\r\n", no_220, real_mode ? -40 : -36},
        {"HELO", "550 250\r\n", no_250, -64},
        {"EHLO", "250-fine\r\n550 no\r\n", no_250 + advice, -64},
        {"AUTH", "504 334 VXNlcm5hbWU6\r\n", no_login, -96},
        {"user", "535 334 UGFzc3dvcmQ6\r\n", no_login, -96},
        {"password", "535 error 235\r\n", no_login, -96},
    };
    for (const auto& [step, reply, message, code] : cases) {
        prepare();
        host->replies[step] = reply;
        // HELO is used only without credentials, so this step has to run without them.
        EXPECT_EQ(run(step == "HELO" ? "" : credentials), 8);
        EXPECT_THAT(world.console, EndsWith(message + "Sending:  QUIT\r\nReceived: 221 bye\r\n\n" +
                                            returned(code)));
        // This string may reach the host only at the step named password; a login refused earlier
        // must not give it away.
        EXPECT_EQ(host->received.find("c2VjcmV0") != std::string::npos, step == "password");
        EXPECT_THAT(files(), ElementsAre("A.MSG"));
    }
}

TEST_F(Session, TheIntroductionUsesWhatNamesAndCredentialsThereAre) {
    // A user ID or a password alone is not enough for EHLO. The name is built from whichever parts
    // exist, and with none the space after HELO remains.
    const std::pair<const char*, const char*> cases[] = {
        {"", "HELO "},
        {"HOSTNAME=pc\nB64USRID=dQ\n", "HELO pc"},
        {"DOMAINSLIST=org\nB64PASSW=cA\n", "HELO org"},
    };
    for (const auto& [configuration, introduction] : cases) {
        prepare();
        // An offer in reply to HELO is ignored, as the 0 in the Ready line shows.
        host->replies["HELO"] = "250 AUTH LOGIN\r\n";
        EXPECT_EQ(run(configuration), 0);
        EXPECT_EQ(host->commands.at(0), introduction);
        EXPECT_THAT(world.console, HasSubstr("Ready.  (0)\n"));
    }
}

TEST_F(Session, LoginIsTriedOnlyWhenOffered) {
    // AUTH has to come right behind the reply code and LOGIN later on the same line, in either
    // case. LOGIN must start a word after a space or an equals sign but need not end it: LOGINS
    // counts, XLOGIN and "PLAIN,LOGIN" do not.
    const std::pair<const char*, bool> cases[] = {
        {"250-x\r\n250-SIZE 25000000\r\n250-AUTH PLAIN LOGIN\r\n250 HELP\r\n", true},
        {"250-x\r\n|25|0-auth=login\r\n250| HELP\r|\n", true},
        {"250-x\n250 AUTH LOGINS\n", true},
        {"250-AUTH PLAIN\r\n250 LOGIN\r\n", false},
        {"250-AUTH\r\n250 AUTH PLAIN,LOGIN XLOGIN\r\n", false},
        {"250 x 250-AUTH LOGIN\r\n", false},
    };
    for (const auto& [reply, offered] : cases) {
        prepare();
        host->replies["EHLO"] = reply;
        EXPECT_EQ(run(credentials), 0);
        // The message is sent either way; 3 stands for a session with login, 1 for one without.
        EXPECT_THAT(world.console, HasSubstr(offered ? "Ready.  (3)" : "Ready.  (1)")) << reply;
    }
}

TEST_F(Session, TheArgumentReplacesThePasswordIfItIsOneLineThatFits) {
    // 32765 characters and the CR LF behind them make 32767, the largest 16-bit int. One more is
    // refused, as is a line end inside the argument.
    const std::pair<std::string, bool> cases[] = {
        {std::string(32765, 'p'), true},
        {std::string(32766, 'p'), false},
        {"p\rRSET", false},
        {"p\nRSET", false},
    };
    for (const auto& [password, sent] : cases) {
        prepare();
        EXPECT_EQ(run(credentials, {password}), sent ? 0 : 8);
        if (sent) {
            // The password is the fourth command, after EHLO, AUTH LOGIN and the user ID.
            EXPECT_TRUE(host->commands.at(3) == password);
        } else {
            // A refused argument stops the login before AUTH, and the configured password does not
            // take its place.
            EXPECT_THAT(host->commands, ElementsAre("EHLO ", "QUIT"));
            EXPECT_THAT(world.console, EndsWith(returned(-96)));
        }
    }
}

} // namespace
} // namespace tarnel::test
