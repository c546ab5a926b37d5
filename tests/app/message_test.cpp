/*
 * Tests how sendmsg turns a mail file into SMTP commands and text, against a scripted host in a
 * simulated world. Most tests set up a file or a reply, call send, and compare the result code,
 * the console log and what the host received. The last two go through a whole run instead, since
 * they are about what becomes of the connection and the file. Loops call prepare before each case,
 * so that no case sees the traces of the one before.
 */
#include "app/message.h"

#include "app/exchange.h"
#include "app/session.h"
#include "app/transport.h"
#include "tests/support/mail.h"

namespace tarnel::test {
namespace {

using namespace std::string_literals;

// The file is read in pieces of these sizes. The first one counts from the start of the file, so
// it includes the envelope.
constexpr size_t first_piece = 28671;
constexpr size_t later_piece = 28669;

struct Message : Mail {
    // Opens a session and sends A.MSG. A whole run would not show the result of sendmsg.
    int send() {
        world.files["TARNEL.CFG"] = static_address + "SMTPHOST=192.0.2.1\n"s;
        // Static because workbuf still points here after send has returned.
        static char buffer[workbuf_size];
        workbuf = buffer;
        smtp_socket = s_socket(2, 1, 6);
        smtp_addr.family = 2;
        EXPECT_EQ(callmta(nullptr, nullptr), 0);
        // What the session itself logged and sent is dropped, so the tests see the doings of
        // sendmsg alone.
        world.console.clear();
        host->commands.clear();
        const int result = sendmsg("A.MSG");
        // Checked here so that it holds for refused files and failed replies as well as for good
        // ones.
        EXPECT_EQ(world.open_files, 0);
        return result;
    }
};

TEST_F(Message, TheEnvelopeBecomesCommands) {
    const std::string longest(253, 'a');
    // The letter of a recipient line counts in either case, one character after it is skipped, and
    // the rest goes between brackets unchanged: "b  <c>" gives "< <c>>". The %s and %n must come
    // through as plain text, and 253 characters are the longest address; the next test refuses
    // 254.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"$$<>\r\nt a\r\nC b\r\nb  <c>\r\n",
         {"MAIL FROM:<>", "RCPT TO:<a>", "RCPT TO:<b>", "RCPT TO:< <c>>", "DATA"}},
        {"$$ \0\n<x <%s>\r\nT %n\r\n"s, {"MAIL FROM:<x <%s>", "RCPT TO:<%n>", "DATA"}},
        {"$$<" + longest + ">\r\nT " + longest + "\r\n",
         {"MAIL FROM:<" + longest + ">", "RCPT TO:<" + longest + ">", "DATA"}},
    };
    for (const auto& [lines, commands] : cases) {
        prepare();
        // 251 must do as well as 250 for a recipient.
        host->replies["RCPT"] = "251 forwarded\r\n";
        world.files["A.MSG"] = lines + "\r\nx";
        EXPECT_EQ(send(), 0);
        EXPECT_EQ(host->commands, commands);
    }
}

TEST_F(Message, AFaultyFileIsNamedForItsFaultAndTheLineIsNotSent) {
    const std::map<int, std::string> complaints = {
        {2, "is empty or unreadable."},
        {10, "has no apparent MAIL FROM: data line."},
        {16, "has an unrecognizable RCPT TO: data line."},
        {18, "has no RCPT TO: data line(s)."},
        {20, "has an empty message portion."},
    };
    // A correct remainder, so that the line put before it is the only fault. It also shows that a
    // good recipient does not make up for a bad one ahead of it.
    const std::string rest = "\r\nT a\r\n\r\nx";
    const std::string sender = "$$<a>\r\n";
    // A lone line feed, carriage return or zero inside an address condemns the file; sent on, the
    // first two could make RSET a command of its own.
    const std::pair<std::string, int> cases[] = {
        {"", 2},
        {"$ <a>" + rest, 10},
        {"$$<a>\nT a\n\nx", 10},
        {"$$ a>\r\nT <a>\r\n\r\nx", 10},
        {"$$<a> " + rest, 10},
        {"$$<" + std::string(254, 'a') + ">" + rest, 10},
        {"$$<a\nRSET>" + rest, 10},
        {"$$<a\rRSET>" + rest, 10},
        {"$$<a\0RSET>"s + rest, 10},
        {sender, 16},
        {sender + "X a" + rest, 16},
        {sender + "Ta" + rest, 16},
        {sender + "T " + rest, 16},
        {sender + "T " + std::string(254, 'a') + rest, 16},
        {sender + "T a\nRSET" + rest, 16},
        {sender + "T a\rRSET" + rest, 16},
        {sender + "T a\0RSET"s + rest, 16},
        {sender + "\r\nx", 18},
        {sender + "T a\r\n\r\n", 20},
    };
    for (const auto& [file, result] : cases) {
        prepare();
        world.files["A.MSG"] = file;
        EXPECT_EQ(send(), result) << file;
        EXPECT_THAT(world.console, EndsWith("Mail file " + complaints.at(result) + "\n"));
        // Codes below 16 come before any command, 16 and 18 after MAIL FROM, and 20 after one RCPT
        // TO as well, but before DATA.
        EXPECT_THAT(host->commands, SizeIs(result < 16 ? 0 : result < 20 ? 1 : 2)) << file;
    }
}

TEST_F(Message, AFileThatIsNotThere) {
    // No session is opened, for both calls fail before they would need one.
    EXPECT_EQ(sendmsg(""), -1);
    EXPECT_EQ(sendmsg("NONE.MSG"), 1);
    EXPECT_EQ(world.console,
              "Mail file name is null in call to sendmsg( ).\nMail file open error.\n");
}

TEST_F(Message, ARefusalIsLoggedOnceWhateverDigitsItHolds) {
    // The reply starts with 550 but also holds 250, 354 and 251, so a search for the expected
    // digits anywhere in it would take it for consent.
    const std::string refusal = "550-250 ok\r\n550 mailbox 2501 unknown, 354 251\r\n";
    for (const auto& [step, result] :
         {std::pair{"MAIL", 11}, {"RCPT", 17}, {"DATA", 32}, {"end", 64}}) {
        prepare();
        host->replies[step] = refusal;
        EXPECT_EQ(send(), result);
        EXPECT_THAT(world.console,
                    EndsWith("\r\nReceived: " + refusal +
                             "\nSMTP host's expected response is missing, here.  Sorry.\n"));
    }
}

TEST_F(Message, AReplyCountsOnlyWhenItIsWholeAndWithinTheMaximum) {
    // The last line decides, and it must have its line end. The maximum is 4095 bytes: "250 " with
    // 4089 letters and CR LF is exactly that, and one letter more fails. Whatever follows the last
    // line must not be taken for the answer to a later command.
    const std::pair<std::string, int> cases[] = {
        {"2|50-one\r\n|250|\r|\n", 0},
        {"250 ok\r\n550 behind the end\r\n", 0},
        {"250 " + std::string(4089, 'x') + "\r\n", 0},
        {"250 " + std::string(4090, 'x') + "\r\n", 11},
        {"250-one\r\n|550 two\r\n", 11},
        {"250-one\r\n", 11},
        {"250 no line end", 11},
        {"2500 ok\r\n", 11},
        {"\r\n250 ok\r\n", 11},
    };
    for (const auto& [reply, result] : cases) {
        prepare();
        host->replies["MAIL"] = reply;
        EXPECT_EQ(send(), result) << reply;
        if (result == 0) EXPECT_THAT(host->texts, ElementsAre("text"));
    }
}

TEST_F(Message, DotsAfterLineFeedsAreDoubledAlsoAtTheSeams) {
    // With the envelope and one more byte this fills the first piece exactly, so the byte after
    // that is the first of the second piece.
    const std::string to_seam(first_piece - strlen(envelope) - 1, 'x');
    // A dot before it and a line feed after it make 28669 bytes, a whole later piece, which puts
    // the final dot at the start of the third.
    const std::string middle(later_piece - 2, 'y');
    // A dot is doubled only behind a line feed or at the start of the text, even if the line feed
    // was the last byte of the previous piece. In the last case the seam falls between two dots,
    // and the second must stay single. The marks number the pieces, but only if there is more than
    // one.
    const std::tuple<std::string, std::string, const char*> cases[] = {
        {".\r\n.\r\n..\n.a.\r.\r\n", "..\r\n..\r\n...\n..a.\r.\r\n", ""},
        {"\0\n.\0.\0"s, "\0\n..\0.\0"s, ""},
        {to_seam + "\n", to_seam + "\n", ""},
        {to_seam + "\n." + middle + "\n.", to_seam + "\n.." + middle + "\n..", " 1 2 3\n"},
        {to_seam + "\0.\n"s, to_seam + "\0.\n"s, " 1 2\n"},
        {to_seam.substr(1) + "\n..", to_seam.substr(1) + "\n...", " 1 2\n"},
    };
    for (const auto& [body, on_the_wire, marks] : cases) {
        prepare();
        world.files["A.MSG"] = envelope + body;
        EXPECT_EQ(send(), 0);
        EXPECT_TRUE(host->texts == std::vector{on_the_wire}) << body.size();
        EXPECT_THAT(world.console, HasSubstr("DATA\r\n"s + marks + "Sending:  \r\n.\r\n"));
    }
}

TEST_F(Message, AReadErrorNeverClosesTheText) {
    // The first flaw lies in the envelope, the second just inside the second piece, when part of
    // the text has already gone out.
    for (const size_t flaw : {size_t{5}, first_piece + 5}) {
        prepare();
        world.files["A.MSG"] = envelope + std::string(40000, 'x');
        world.unreadable_from["A.MSG"] = flaw;
        EXPECT_EQ(run(), 8);
        EXPECT_THAT(world.console, HasSubstr("Mail file is empty or unreadable.\n"));
        // After a flaw in the envelope the session still ends politely. Within the text neither
        // the closing dot nor QUIT may follow, or the host could accept half a message as whole.
        EXPECT_THAT(host->received, EndsWith(flaw < first_piece ? "HELO \r\nQUIT\r\n" : "xxx"));
        EXPECT_TRUE(host->client_closed);
        EXPECT_THAT(files(), ElementsAre("A.MSG"));
    }
}

TEST_F(Message, AHostThatGivesUpDuringTheTextLeavesTheFileWaiting) {
    world.files["A.MSG"] = envelope + std::string(40000, 'x');
    host->loses = [this, done = false](const segment&) mutable {
        // The host gives up once, when over 10000 bytes have come and much of the 40000-byte text
        // is still to be sent. The done flag stays with the lambda from call to call.
        if (host->received.size() > 10000 && !std::exchange(done, true)) {
            host->send("421 shutting down\r\n");
            host->close();
        }
        return false;
    };
    EXPECT_EQ(run(), 8);
    EXPECT_THAT(world.console, HasSubstr("Received: 421 shutting down\r\n"));
    EXPECT_THAT(files(), ElementsAre("A.MSG"));
}

} // namespace
} // namespace tarnel::test
