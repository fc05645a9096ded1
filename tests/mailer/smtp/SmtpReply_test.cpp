/*
 * Tests ScanReply, which cuts one whole SMTP reply off the front of a receive buffer. It sets the
 * code and the text, lines joined by "\n" without CR, and leaves any later bytes in the buffer. On
 * Incomplete or Malformed the buffer is left untouched. kMaxReplyBytes caps the reply, so a reply
 * that never ends becomes Malformed rather than Incomplete.
 */
#include "mailer/smtp/SmtpReply.h"

#include <gtest/gtest.h>

namespace {

// A multi-line reply runs from "250-" lines to the "250 " line. Every line must share the code,
// and a bare LF ends a line as well as CRLF does.
TEST(SmtpReply, WholeRepliesAreCutAndTheRestKept) {
    struct Case {
        const char* name;
        std::string received;
        ReplyScan scan;
        int code;
        const char* text;
        const char* rest;
    } cases[] = {
        {"one line", "220 ready\r\n", ReplyScan::Complete, 220, "220 ready", ""},
        {"code alone", "250\r\n", ReplyScan::Complete, 250, "250", ""},
        {"multi-line", "250-mail.test\r\n250-SIZE 100\r\n250 AUTH PLAIN\r\n", ReplyScan::Complete, 250,
         "250-mail.test\n250-SIZE 100\n250 AUTH PLAIN", ""},
        {"surplus kept", "354 go\r\n250 queued\r\n221", ReplyScan::Complete, 354, "354 go",
         "250 queued\r\n221"},
        {"bare line feed", "221 bye\n", ReplyScan::Complete, 221, "221 bye", ""},
        {"first line of several", "250-mail.test\r\n250-SIZE", ReplyScan::Incomplete, 0, "", ""},
        {"no line end", "220 rea", ReplyScan::Incomplete, 0, "", ""},
        {"nothing", "", ReplyScan::Incomplete, 0, "", ""},
        {"two digits", "25 ok\r\n", ReplyScan::Malformed, 0, "", ""},
        {"letters", "OK\r\n", ReplyScan::Malformed, 0, "", ""},
        {"no separator", "2500 ok\r\n", ReplyScan::Malformed, 0, "", ""},
        {"codes differ", "250-a\r\n251 b\r\n", ReplyScan::Malformed, 0, "", ""},
        {"flood without line end", std::string(kMaxReplyBytes + 1, 'x'), ReplyScan::Malformed, 0, "", ""},
        {"line past the cap", "250-" + std::string(kMaxReplyBytes, 'x') + "\r\n250 end\r\n",
         ReplyScan::Malformed, 0, "", ""},
    };
    for (Case& c : cases) {
        int code = 0;
        std::string text;
        // A copy, because ScanReply removes the reply it cuts from the buffer it is given.
        std::string received = c.received;
        EXPECT_EQ(ScanReply(received, code, text), c.scan) << c.name;
        if (c.scan == ReplyScan::Complete) {
            EXPECT_EQ(code, c.code) << c.name;
            EXPECT_EQ(text, c.text) << c.name;
            EXPECT_EQ(received, c.rest) << c.name;
        } else {
            EXPECT_EQ(received, c.received) << c.name;
        }
    }
}

TEST(SmtpReply, AReplyJustUnderTheCapIsRead) {
    std::string line = "250-" + std::string(1000, 'x') + "\r\n";
    std::string received;
    // Each line is 1006 bytes, and 9 is the length of the closing "250 end\r\n". Lines are added
    // only while the total after the closing line stays under the cap.
    while (received.size() + line.size() + 9 < kMaxReplyBytes)
        received += line;
    received += "250 end\r\n";
    int code = 0;
    std::string text;
    EXPECT_EQ(ScanReply(received, code, text), ReplyScan::Complete);
    EXPECT_EQ(code, 250);
}

}  // namespace
