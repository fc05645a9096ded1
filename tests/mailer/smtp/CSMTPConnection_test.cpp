// The client against a real SMTP server (aiosmtpd on loopback) with a test CA made for the run.
#include "mailer/smtp/CSMTPConnection.h"

#include <gtest/gtest.h>

#include <fstream>

#include "mailer/smtp/Base64.h"
#include "tests/mailer/smtp/SmtpTestKit.h"
#include "tests/support/LoopbackPeer.h"

namespace {

namespace fs = std::filesystem;
using smtp_test::CheckMail;
using smtp_test::SmtpTestServer;
using smtp_test::TestCertificates;
using smtp_test::TraceRecorder;

// The password holds a semicolon. The traces are searched for it in clear and in the Base64 forms
// the AUTH commands would carry.
constexpr const char* kPassword = "s3cr3t;pw";

class SmtpConnectionTest : public ::testing::Test {
  protected:
    // A CA and its server certificates are made once for the whole suite and shared by every test.
    // They live behind static pointers created here and freed in TearDownTestSuite.
    static void SetUpTestSuite() {
        s_folder = new fs::path(test_support::FreshTestFolder("smtp-ca"));
        s_certificates = new TestCertificates(*s_folder);
    }
    static void TearDownTestSuite() {
        // The folder is removed before the objects are deleted, since the removal still needs the
        // path.
        fs::remove_all(*s_folder);
        delete s_certificates;
        delete s_folder;
    }
    // Each test gets its own folder for the server's stored mail and the attachment files.
    void SetUp() override { m_folder = test_support::FreshTestFolder("smtp-connection"); }
    void TearDown() override { fs::remove_all(m_folder); }

    // Builds arguments for a test server in the given TLS mode with that certificate and key,
    // accepting the user ann with kPassword.
    std::vector<std::string> TlsServer(const char* mode, const fs::path& cert, const fs::path& key) const {
        return {"--mode", mode,         "--cert", cert.string(),
                "--key",  key.string(), "--user", std::string("ann:") + kPassword};
    }
    // caFile always names the test CA, so verification can succeed for certificates it signed.
    // User and password are set only when credentials are asked for.
    SmtpSettings Settings(SmtpTlsMode tls, bool credentials) const {
        SmtpSettings settings;
        settings.tls = tls;
        settings.caFile = s_certificates->ca.string();
        settings.from = "quillpost@example.org";
        if (credentials) {
            settings.user = "ann";
            settings.password = kPassword;
        }
        return settings;
    }
    /// A message to ann and bob (bob hidden) with an attachment of `size` bytes.
    void FillMessage(CSMTPMessage& message, CSMTPAttachment& attachment, std::size_t size) {
        fs::path file = m_folder / "report.zip";
        std::string bytes;
        // Byte i is i*31 mod 251. Since 251 is prime, the first 251 bytes all differ; for example,
        // i=9 gives 279-251=28.
        for (std::size_t i = 0; i < size; ++i)
            bytes += static_cast<char>(i * 31 % 251);
        std::ofstream(file, std::ios::binary) << bytes;
        ASSERT_TRUE(attachment.LoadFile(file.string()));
        message.m_From = {"", "quillpost@example.org"};
        message.m_sSubject = "Report 06 Dec 2026";
        message.AddAddressList("Ann <ann@example.org>", CSMTPMessage::TO);
        // Bob is a BCC, so he must appear among the envelope recipients but nowhere in the message
        // text.
        message.AddAddressList("bob@example.org", CSMTPMessage::BCC);
        message.AddFile(&attachment);
    }
    /// Neither the password nor any Base64 form of it reached the trace.
    static void ExpectNoSecret(const TraceRecorder& trace) {
        std::string all = trace.All();
        // AUTH LOGIN would send the password alone in Base64, and AUTH PLAIN would send NUL, user,
        // NUL, password in Base64. The length 5 keeps the embedded NULs in the string.
        for (const std::string& secret : {std::string(kPassword), Base64Encode(kPassword),
                                          Base64Encode(std::string("\0ann\0", 5) + kPassword)}) {
            EXPECT_EQ(all.find(secret), std::string::npos) << secret;
        }
    }

    static bool SentAuth(const TraceRecorder& trace) {
        // Five asterisks are what the trace shows in place of a secret, so finding them also means
        // credentials went out.
        return trace.Has("AUTH LOGIN") || trace.Has("AUTH PLAIN") || trace.Has("*****");
    }

    static fs::path* s_folder;
    static TestCertificates* s_certificates;
    fs::path m_folder;
};

// Both pointers stay null until SetUpTestSuite runs.
fs::path* SmtpConnectionTest::s_folder = nullptr;
TestCertificates* SmtpConnectionTest::s_certificates = nullptr;

TEST_F(SmtpConnectionTest, PlainDialogueWithoutCredentialsDeliversTheMessage) {
    SmtpTestServer server(m_folder, {});
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    // Auto mode without credentials, against a server given no TLS options, goes through in plain
    // text.
    ASSERT_TRUE(connection.Open({"127.0.0.1", server.Port()}, Settings(SmtpTlsMode::Auto, false)))
        << trace.All();

    CSMTPMessage message;
    CSMTPAttachment attachment;
    FillMessage(message, attachment, 57 * 100);
    // Lines that start with "." must come through as they are.
    CSMTPAttachment dotted;
    // An empty attachment whose file name starts with a dot.
    std::ofstream(m_folder / ".dots", std::ios::binary) << "";
    ASSERT_TRUE(dotted.LoadFile((m_folder / ".dots").string()));
    message.AddFile(&dotted);
    ASSERT_TRUE(connection.Send(message)) << trace.All();
    EXPECT_TRUE(connection.Close());

    std::vector<std::string> expected = {"Start to connect",
                                         "HELO",
                                         "MAIL FROM:<quillpost@example.org>",
                                         "RCPT TO:<ann@example.org>",
                                         "RCPT TO:<bob@example.org>",
                                         "DATA",
                                         "QUIT"};
    std::vector<std::string> commands;
    // Server replies begin with a digit, so the remaining lines are the client's commands and
    // notes such as "Start to connect". An empty line would count as a command too.
    for (const std::string& line : trace.lines) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
            commands.push_back(line);
    }
    // The client greets with HELO rather than EHLO when no credentials are given, and sends one
    // RCPT per recipient, Bob included.
    EXPECT_EQ(commands, expected) << trace.All();
    EXPECT_TRUE(trace.Has("221 Bye")) << trace.All();
    // Trace lines are stored without carriage returns.
    EXPECT_EQ(trace.All().find("\r"), std::string::npos);

    std::string report = CheckMail(server.Mail(1), {"report.zip=" + (m_folder / "report.zip").string(),
                                                    ".dots=" + (m_folder / ".dots").string()});
    EXPECT_NE(report.find("defects: 0 "), std::string::npos) << report;
    EXPECT_NE(report.find("subject: Report 06 Dec 2026\n"), std::string::npos) << report;
    EXPECT_NE(report.find("attachment report.zip: same\nattachment .dots: same\n"), std::string::npos)
        << report;
    EXPECT_NE(server.Envelope(1).find("\"to\": [\"ann@example.org\", \"bob@example.org\"]"),
              std::string::npos)
        << server.Envelope(1);
    // The stored message contains no trace of the BCC address.
    EXPECT_EQ(test_support::ReadFileBytes(server.Mail(1)).find("bob@"), std::string::npos);
}

TEST_F(SmtpConnectionTest, BodyLinesStartingWithADotAreStuffed) {
    SmtpTestServer server(m_folder, {});
    CSMTPConnection connection;
    ASSERT_TRUE(connection.Open({"127.0.0.1", server.Port()}, Settings(SmtpTlsMode::None, false)));
    CSMTPMessage message;
    message.m_From = {"", "quillpost@example.org"};
    message.AddAddressList("ann@example.org", CSMTPMessage::TO);
    // The body has a lone ".", a line that already starts with "..", and no final CRLF. The server
    // removes stuffed dots, so the stored text must equal the body plus a closing CRLF.
    message.m_sBody = ".\r\n..two\r\nthree\r\n.";
    ASSERT_TRUE(connection.Send(message));
    std::string mail = test_support::ReadFileBytes(server.Mail(1));
    EXPECT_TRUE(mail.ends_with("\r\n\r\n.\r\n..two\r\nthree\r\n.\r\n")) << mail;
}

// Each case runs a TLS server with a certificate signed by the test CA. Credentials must go out,
// masked in the trace, and the server must record ann as the login.
TEST_F(SmtpConnectionTest, CredentialsGoOnlyUnderVerifiedTls) {
    struct Case {
        const char* name;
        const char* serverMode;
        SmtpTlsMode tls;
        SmtpAuthMethod auth;
        const char* host;
        const char* command;
    } cases[] = {
        {"auto, login, by address", "starttls", SmtpTlsMode::Auto, SmtpAuthMethod::Login, "127.0.0.1",
         "AUTH LOGIN"},
        {"starttls, plain, by name", "starttls", SmtpTlsMode::StartTls, SmtpAuthMethod::Plain, "localhost",
         "AUTH PLAIN"},
        {"auto picks plain", "starttls", SmtpTlsMode::Auto, SmtpAuthMethod::Auto, "127.0.0.1", "AUTH PLAIN"},
        {"implicit, login", "implicit", SmtpTlsMode::Implicit, SmtpAuthMethod::Login, "127.0.0.1",
         "AUTH LOGIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = m_folder / c.serverMode;
        // Each case gets its own folder under m_folder, removed at the end of the case.
        SmtpTestServer server(folder, TlsServer(c.serverMode, s_certificates->cert, s_certificates->key));
        TraceRecorder trace;
        CSMTPConnection connection(trace.Sink());
        SmtpSettings settings = Settings(c.tls, true);
        settings.auth = c.auth;
        ASSERT_TRUE(connection.Open({c.host, server.Port()}, settings)) << trace.All();
        EXPECT_FALSE(connection.AuthenticationFailed()) << trace.All();
        CSMTPMessage message;
        CSMTPAttachment attachment;
        FillMessage(message, attachment, 1000);
        ASSERT_TRUE(connection.Send(message)) << trace.All();
        connection.Close();

        EXPECT_TRUE(trace.Has(c.command)) << trace.All();
        EXPECT_TRUE(trace.Has("*****")) << trace.All();
        EXPECT_TRUE(trace.Has("password OK")) << trace.All();
        // No plain-text warning may appear, since the password went over TLS.
        EXPECT_EQ(trace.All().find("Warning"), std::string::npos) << trace.All();
        ExpectNoSecret(trace);
        EXPECT_NE(server.Envelope(1).find("\"login\": \"ann\""), std::string::npos) << server.Envelope(1);
        fs::remove_all(folder);
    }
}

// The certificates are either for the wrong name or signed by a CA the client does not know. Open
// must fail at TLS with no AUTH sent, and Auto mode must not retry without TLS.
TEST_F(SmtpConnectionTest, UnverifiedServersGetNoCredentialsAndNoPlainFallBack) {
    struct Case {
        const char* name;
        const char* serverMode;
        SmtpTlsMode tls;
        bool foreign;
    } cases[] = {
        {"starttls, wrong name", "starttls", SmtpTlsMode::Auto, false},
        {"starttls, unknown CA", "starttls", SmtpTlsMode::StartTls, true},
        {"implicit, wrong name", "implicit", SmtpTlsMode::Implicit, false},
        {"implicit, unknown CA", "implicit", SmtpTlsMode::Implicit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = m_folder / c.name;
        SmtpTestServer server(
            folder,
            c.foreign ? TlsServer(c.serverMode, s_certificates->foreignCert, s_certificates->foreignKey)
                      : TlsServer(c.serverMode, s_certificates->wrongNameCert, s_certificates->wrongNameKey));
        TraceRecorder trace;
        CSMTPConnection connection(trace.Sink());
        EXPECT_FALSE(connection.Open({"127.0.0.1", server.Port()}, Settings(c.tls, true)));
        EXPECT_EQ(connection.LastFailure(), SmtpFailure::Tls);
        EXPECT_FALSE(connection.IsConnected());
        ASSERT_FALSE(trace.lines.empty());
        // The TLS failure is the last trace line, so nothing was sent after it.
        EXPECT_EQ(trace.lines.back().rfind("TLS failed: certificate not accepted", 0), 0u) << trace.All();
        EXPECT_FALSE(SentAuth(trace)) << trace.All();
        // The server recorded no authentication attempt.
        EXPECT_EQ(server.AuthAttempts(), "");
        ExpectNoSecret(trace);
        fs::remove_all(folder);
    }
}

TEST_F(SmtpConnectionTest, RequiredStartTlsThatIsNotOfferedFails) {
    // A plain server that accepts AUTH without TLS.
    SmtpTestServer server(m_folder, {"--user", std::string("ann:") + kPassword, "--auth-plaintext"});
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    // StartTls mode needs the server to offer STARTTLS; without that offer, Open fails before any
    // credentials are sent.
    EXPECT_FALSE(connection.Open({"127.0.0.1", server.Port()}, Settings(SmtpTlsMode::StartTls, true)));
    EXPECT_EQ(connection.LastFailure(), SmtpFailure::Tls);
    EXPECT_TRUE(trace.Has("The SMTP server does not offer STARTTLS")) << trace.All();
    EXPECT_FALSE(SentAuth(trace)) << trace.All();
    EXPECT_EQ(server.AuthAttempts(), "");
}

TEST_F(SmtpConnectionTest, CredentialsWithoutTlsAreSentWithAWarning) {
    SmtpTestServer server(m_folder, {"--user", std::string("ann:") + kPassword, "--auth-plaintext"});
    for (SmtpTlsMode tls : {SmtpTlsMode::None, SmtpTlsMode::Auto}) {
        TraceRecorder trace;
        CSMTPConnection connection(trace.Sink());
        ASSERT_TRUE(connection.Open({"127.0.0.1", server.Port()}, Settings(tls, true))) << trace.All();
        // With credentials, the client greets with EHLO.
        EXPECT_TRUE(trace.Has("EHLO"));
        EXPECT_TRUE(trace.Has("username OK")) << trace.All();
        EXPECT_TRUE(trace.Has("password OK")) << trace.All();
        EXPECT_TRUE(trace.Has("Warning: the password went to the SMTP server in plain text, without TLS"));
        ExpectNoSecret(trace);
    }

    // A wrong password fails the authentication, not the connection.
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    SmtpSettings settings = Settings(SmtpTlsMode::None, true);
    settings.password = "wrong";
    // Open still returns true after a rejected password; the failure is read from
    // AuthenticationFailed and LastFailure.
    ASSERT_TRUE(connection.Open({"127.0.0.1", server.Port()}, settings));
    EXPECT_TRUE(connection.AuthenticationFailed());
    EXPECT_EQ(connection.LastFailure(), SmtpFailure::Authentication);
    EXPECT_TRUE(trace.Has("username OK"));
    EXPECT_TRUE(trace.Has("password Failure")) << trace.All();
}

TEST_F(SmtpConnectionTest, AMessageLargerThanTheServersSizeIsNotSent) {
    // The server announces a 4000-byte size limit. The message carries a 4000-byte attachment,
    // which Base64 encoding and headers make larger.
    SmtpTestServer small(m_folder, {"--mode", "starttls", "--cert", s_certificates->cert.string(), "--key",
                                    s_certificates->key.string(), "--size", "4000"});
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    ASSERT_TRUE(connection.Open({"127.0.0.1", small.Port()}, Settings(SmtpTlsMode::StartTls, false)));
    CSMTPMessage message;
    CSMTPAttachment attachment;
    FillMessage(message, attachment, 4000);
    // The message is refused before MAIL FROM, and the connection stays open for QUIT.
    EXPECT_FALSE(connection.Send(message));
    EXPECT_EQ(connection.LastFailure(), SmtpFailure::Refused);
    EXPECT_EQ(trace.All().find("MAIL FROM"), std::string::npos) << trace.All();
    EXPECT_TRUE(connection.Close());
    EXPECT_TRUE(trace.Has("QUIT"));
}

TEST_F(SmtpConnectionTest, FailedConnectsCloseTheirSocketsAndLaterSendsFailAtOnce) {
    // Binding to port 0 and then closing the socket leaves a port known to be free, so connecting
    // to it is refused.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = test_support::LoopbackAddress(0);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    std::uint16_t closedPort = ntohs(address.sin_port);
    ::close(probe);

    // Open descriptors are counted before and after the failed connects; an equal count shows
    // every failed attempt closed its socket.
    std::size_t descriptors =
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    // Each failed Open adds one to FailedOpens, up to kMaxFailedOpens.
    for (int attempt = 1; attempt <= CSMTPConnection::kMaxFailedOpens; ++attempt) {
        EXPECT_FALSE(connection.Open({"127.0.0.1", closedPort}, Settings(SmtpTlsMode::Auto, false)));
        EXPECT_EQ(connection.FailedOpens(), attempt);
    }
    EXPECT_EQ(connection.LastFailure(), SmtpFailure::Connect);
    // 111 is ECONNREFUSED on Linux, shown along with its text.
    EXPECT_TRUE(trace.Has("Unable to connect SMTP server, GetLastError= 111 (Connection refused)"))
        << trace.All();
    EXPECT_EQ(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()), descriptors);

    CSMTPMessage message;
    message.m_From = {"", "quillpost@example.org"};
    message.AddAddressList("ann@example.org", CSMTPMessage::TO);
    // With no connection, Send fails at once and says so in the last trace line.
    EXPECT_FALSE(connection.Send(message));
    EXPECT_EQ(trace.lines.back(), "Not connected to the SMTP server");
}

}  // namespace
