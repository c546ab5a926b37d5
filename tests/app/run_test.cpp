/*
 * Tests whole runs of the program, from its configuration and arguments to its exit code. Each run
 * works on simulated files and talks to a scripted host; afterwards the tests compare the console
 * log, the file names and what the host took in. A file that was sent changes from .MSG to .MS$,
 * so the names show how far a run got. The exit code tells the outcomes apart: 0 for success, 2
 * for no mail, 8 for mail still waiting and 50 for a failed renaming.
 */
#include "tests/support/mail.h"

namespace tarnel::test {
namespace {

using MailRun = Mail;

TEST_F(MailRun, TheWholeLogOfAGoodRun) {
    world.files["B.MSG"] = envelope + std::string("more");
    EXPECT_EQ(run(credentials + std::string("HOSTNAME=pc\nDOMAINSLIST=example.org\n")), 0);
    const auto file_log = [](const std::string& name) {
        return "Sending file: .\\" + name + ".MSG . . .\n" +
               "Sending:  MAIL FROM:<me@here>\r\n"
               "Sending:  RCPT TO:<you@there>\r\n"
               "Sending:  DATA\r\n"
               "Sending:  \r\n.\r\n"
               "Received: 250 queued\r\n\n"
               "Done.\n"
               "Renaming it:  " +
               name + ".MS$\n";
    };
    // The format cuts the version text to five characters, "0.17b". The 32-bit banner has one
    // space less before the date.
    const std::string banner =
        real_mode ? "TARNEL v0.17b initializing . . .  " : "TARNEL32 v0.17b initializing . . . ";
    // The log is compared as a whole, so a changed space or a changed order of messages fails
    // here.
    EXPECT_EQ(world.console, banner +
                                 "Date:  Tue Jan  1 00:00:00 1980\n\n"
                                 "Mail file(s) found waiting to be sent.\n"
                                 "Opening port:  25\n"
                                 "on SMTP host:  192.0.2.1 . . .\n"
                                 "Received: 220 ready\r\n\n"
                                 "Sending:  EHLO pc.example.org\r\n"
                                 "Received: 250-hello\r\n250 AUTH LOGIN\r\n\n"
                                 "Sending:  AUTH LOGIN\r\n"
                                 "Ready.  (3)\n" +
                                 file_log("A") + file_log("B") +
                                 "2 Mail message file(s) sent and renamed successfully.\n"
                                 "Sending:  QUIT\r\n"
                                 "Received: 221 bye\r\n\n");
    EXPECT_THAT(host->texts, ElementsAre("text", "more"));
    EXPECT_THAT(files(), ElementsAre("A.MS$", "B.MS$"));
    // Both messages went through the same session.
    EXPECT_EQ(host->connections, 1);
    EXPECT_TRUE(host->client_closed);
}

TEST_F(MailRun, NoMailMeansNoConnection) {
    EXPECT_EQ(run("MAILDIR=EMPTY\\\n"), 2);
    EXPECT_THAT(world.console, EndsWith("\n\nNo mail file(s) found waiting to be sent.\n"));
    // Not one frame may leave, so the mail files are looked for before the network is used.
    EXPECT_THAT(network.sent, IsEmpty());
}

TEST_F(MailRun, Usage) {
    const std::string name = real_mode ? "TARNEL" : "TARNEL32";
    // A single argument would be taken as password data; two are too many.
    for (const auto& arguments : {std::vector<std::string>{"/?"}, {"a", "b"}}) {
        prepare();
        EXPECT_EQ(run("", arguments), 1);
        EXPECT_THAT(world.console, EndsWith("Usage:  " + name + " [/?]\n        " + name +
                                            " [base64 password data for SMTP AUTH LOGIN]\n"));
    }
}

TEST_F(MailRun, NoDriverOrNoMemoryEndsItEarly) {
    power_on(pc::link_class::ethernet, 0);
    // The /? would normally bring up the usage text. Here the missing driver wins, because it is
    // noticed before the arguments count. The run ends by leaving the program, hence exit_code_of.
    EXPECT_EQ(exit_code_of([] { run("", {"/?"}); }), 1);
    EXPECT_THAT(world.console, EndsWith("NO PACKET DRIVER FOUND.\n"));
    EXPECT_THAT(world.pauses, ElementsAre(15));

    prepare();
    // With this room the log need not allocate, which leaves the one failure to the work buffer.
    world.console.reserve(1000);
    world.malloc_failures = 1;
    EXPECT_EQ(mail_run(1, nullptr), 255);
    EXPECT_THAT(world.console, EndsWith("Insufficient memory for the work buffer.  Sorry.\n"));
}

TEST_F(MailRun, SentFilesMoveToTheCurrentDirectory) {
    // Only the copy in OUT is sent. Its new name carries no directory, so it lands beside A.MSG,
    // which stays as it was.
    world.files["OUT\\B.MSG"] = world.files["A.MSG"];
    EXPECT_EQ(run("MAILDIR=OUT\\\n"), 0);
    EXPECT_THAT(files(), ElementsAre("A.MSG", "B.MS$"));
}

TEST_F(MailRun, ItStopsAtTheFirstFailure) {
    // This file fails, and C.MSG behind it must not be tried although it is good. A.MSG keeps its
    // new name, and the session still ends with QUIT.
    world.files["B.MSG"] = "rubbish";
    world.files["C.MSG"] = world.files["A.MSG"];
    EXPECT_EQ(run(), 8);
    EXPECT_THAT(world.console, HasSubstr("1 Mail message file(s) sent and renamed successfully.\n"
                                         "Mail file(s) still waiting to be sent.\nSending:  QUIT"));
    EXPECT_THAT(files(), ElementsAre("A.MS$", "B.MSG", "C.MSG"));
}

TEST_F(MailRun, AFailedRenameIsAnOutcomeOfItsOwn) {
    // The new name is already taken, and the older file must not be replaced.
    world.files["A.MS$"] = "older";
    EXPECT_EQ(run(), 50);
    EXPECT_THAT(world.console,
                HasSubstr("Mail file:  A.MSG was completely sent but couldn't be renamed.\n"));
    // The message did reach the host, which is why this is not counted as mail still waiting.
    EXPECT_THAT(host->texts, SizeIs(1));
}

TEST_F(MailRun, ABadFarewellDoesNotChangeTheOutcome) {
    // The mail has been accepted by then, so a missing answer is logged but leaves the exit code
    // at 0.
    host->replies["QUIT"] = "";
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(world.console, EndsWith("Received: \n(This was an abnormal ending.)\n"));
}

} // namespace
} // namespace tarnel::test
