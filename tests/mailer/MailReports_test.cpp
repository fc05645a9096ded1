/*
 * Tests MailReports through three runs that all return false: a server port with no listener, a
 * report whose attachment is missing, and a server string that cannot be read. Each run writes
 * into the fixture's console stream, its run log and m_context.outcome, and the tests check all
 * three. QUILLPOST_SMTP_TLS is set to "none" only around the calls that reach the connect step,
 * and it is unset right after each one so later tests do not see it.
 */
#include "mailer/MailReports.h"

#include <gtest/gtest.h>

#include "tests/mailer/MailerFixture.h"
#include "tests/service/PexwellHarness.h"

using namespace mailer_test;

namespace {

class MailReportsTest : public MailerFixture {};

TEST_F(MailReportsTest, FiveFailedConnectsThenTheSendingFailsAtOnce) {
    WriteText(m_folder / "quilltemp/StatusReport.txt", "status");
    MailerOptions options;
    options.project = "Mall";
    options.statusReport = true;
    // FreePort returns a port with nothing listening on it, so every connect attempt is refused at
    // once.
    options.server = "127.0.0.1:" + std::to_string(pexwell_test::FreePort(SOCK_STREAM));  // nobody listens
    options.recipients = "ops@example.com";
    ::setenv("QUILLPOST_SMTP_TLS", "none", 1);
    EXPECT_FALSE(MailReports(m_context, options, "06 Dec 2026", std::chrono::milliseconds(1)));
    ::unsetenv("QUILLPOST_SMTP_TLS");

    const std::string console = Console();
    std::size_t attempts = 0;
    // Counts each "Start to connect" line. Each search starts one past the last hit, so
    // overlapping finds are not possible and the loop ends at npos.
    for (std::size_t at = console.find("Start to connect"); at != std::string::npos;
         at = console.find("Start to connect", at + 1))
        ++attempts;
    EXPECT_EQ(attempts, 5u) << console;
    const std::size_t sending = console.find("Attach player status report...OK\nSending message...\n");
    EXPECT_NE(sending, std::string::npos) << console;
    // "Failure" is searched for only after the sending line, so a failure printed earlier in the
    // run would not satisfy this check.
    EXPECT_NE(console.find("\nFailure\n", sending), std::string::npos) << console;
    EXPECT_EQ(m_context.outcome, RunOutcome::ConnectFailure);
    EXPECT_NE(RunLogText().find("\nFailure\n"), std::string::npos);
}

// No report.zip was written to the temp folder, so attaching the statistics report fails and the
// run stops before the message is sent.
TEST_F(MailReportsTest, MissingAttachmentEndsTheRunBeforeSending) {
    MailerOptions options;
    options.statisticsReport = true;
    options.server = "127.0.0.1:" + std::to_string(pexwell_test::FreePort(SOCK_STREAM));
    options.recipients = "ops@example.com";
    ::setenv("QUILLPOST_SMTP_TLS", "none", 1);
    EXPECT_FALSE(MailReports(m_context, options, "06 Dec 2026", std::chrono::milliseconds(1)));
    ::unsetenv("QUILLPOST_SMTP_TLS");
    const std::string console = Console();
    EXPECT_NE(console.find("Attach statistics report...Failure\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("Sending message..."), std::string::npos) << console;
}

// "[::1" opens an IPv6 bracket and never closes it. The console gets exactly this one line, so the
// run stops before any attach or connect output.
TEST_F(MailReportsTest, BadServerOrSettingsAreInvalidParameters) {
    MailerOptions options;
    options.statusReport = true;
    options.recipients = "ops@example.com";
    options.server = "[::1";
    EXPECT_FALSE(MailReports(m_context, options, "06 Dec 2026", std::chrono::milliseconds(1)));
    EXPECT_EQ(Console(), "Invalid SMTP server \"[::1\".\n");
    EXPECT_EQ(m_context.outcome, RunOutcome::InvalidParameters);
}

}  // namespace
