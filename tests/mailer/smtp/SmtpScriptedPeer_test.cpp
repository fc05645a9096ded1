// The client against a scripted loopback peer, for what a real server will not do.
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "mailer/smtp/CSMTPConnection.h"
#include "tests/mailer/smtp/SmtpTestKit.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using smtp_test::TraceRecorder;

/// One step of the peer: send bytes (then pause, so the next send is a packet of its own), read one
/// command line, read a message up to its "." line, or close.
struct Step {
    // Send writes text, Read takes one command line, ReadData takes lines up to the "." line, and
    // Close ends the script.
    enum Kind { Send, Read, ReadData, Close } kind;
    std::string text;
};
Step Say(std::string text) {
    return {Step::Send, std::move(text)};
}
Step Hear() {
    return {Step::Read, {}};
}
Step HearData() {
    return {Step::ReadData, {}};
}
Step Hang() {
    return {Step::Close, {}};
}

/// Accepts one connection on a free loopback port and plays its script on a thread of its own. After
/// the script it keeps reading until the client closes, so `Heard()` shows everything the client sent.
class ScriptedPeer {
  public:
    /// Listens on 127.0.0.1, or on ::1 with `v6` (Listening() is false where the host has no ::1).
    explicit ScriptedPeer(std::vector<Step> script, bool v6 = false) : m_script(std::move(script)) {
        sockaddr_storage address{};
        socklen_t length;
        if (v6) {
            auto* v6Address = reinterpret_cast<sockaddr_in6*>(&address);
            v6Address->sin6_family = AF_INET6;
            v6Address->sin6_addr = in6addr_loopback;
            length = sizeof *v6Address;
        } else {
            *reinterpret_cast<sockaddr_in*>(&address) = test_support::LoopbackAddress(0);
            length = sizeof(sockaddr_in);
        }
        m_listener = ::socket(address.ss_family, SOCK_STREAM, 0);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 1) != 0) {
            // On failure the port stays 0, so Listening() is false and no thread is started.
            return;
        }
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        // Started only once the port is known, so a client can connect as soon as the constructor
        // returns.
        m_thread = std::thread([this] { Play(); });
    }
    bool Listening() const { return m_port != 0; }
    // The join waits for Play, which blocks in accept until a client connects, and only then
    // closes the listener.
    ~ScriptedPeer() {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    std::uint16_t Port() const { return m_port; }
    /// The command lines heard (a message counts as one entry), once the client has closed.
    std::vector<std::string> Heard() {
        // Joining first means m_heard is read only after the peer thread has finished, so no lock
        // is needed.
        if (m_thread.joinable())
            m_thread.join();
        return m_heard;
    }

  private:
    // Bytes past the first CRLF stay in m_buffer for the next call, so commands that arrive
    // together still come out one line at a time. It returns false after 10 s with no data, on a
    // receive error, or when the client closes.
    bool ReadLine(int fd, std::string& line) {
        for (;;) {
            std::size_t end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return true;
            }
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 10000) <= 0)
                return false;
            char chunk[4096];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void Play() {
        // Only one connection is ever accepted.
        int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        // With Nagle off and a 30 ms pause after each send, every Say reaches the client as its
        // own segment, so the client must rebuild replies split across reads.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string line;
        bool open = true;
        for (const Step& step : m_script) {
            if (step.kind == Step::Send) {
                ::send(fd, step.text.data(), step.text.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            } else if (step.kind == Step::Read && ReadLine(fd, line)) {
                m_heard.push_back(line);
            } else if (step.kind == Step::ReadData) {
                std::string message;
                // Collects the message lines without their "." terminator; the entry is pushed
                // even if reading stopped early.
                while (ReadLine(fd, line) && line != ".")
                    message += line + "\r\n";
                m_heard.push_back(message);
            } else if (step.kind == Step::Close) {
                // Skips the drain below, so the peer closes straight after a Hang step.
                open = false;
                break;
            }
        }
        // Records whatever the client sends after the script, such as QUIT, until it closes or 10
        // s pass.
        while (open && ReadLine(fd, line))
            m_heard.push_back(line);
        ::close(fd);
    }

    std::vector<Step> m_script;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::string m_buffer;
    std::vector<std::string> m_heard;
};

// Builds settings with a user, password and sender, plus the chosen TLS mode.
SmtpSettings Credentials(SmtpTlsMode tls) {
    SmtpSettings settings;
    settings.tls = tls;
    settings.user = "ann";
    settings.password = "pw";
    settings.from = "quillpost@example.org";
    return settings;
}

// The least a message needs for Send: a sender, a subject and one To recipient.
void FillMessage(CSMTPMessage& message) {
    message.m_From = {"", "quillpost@example.org"};
    message.m_sSubject = "Report";
    message.AddAddressList("ann@example.org", CSMTPMessage::TO);
}

TEST(SmtpScriptedPeer, SplitRepliesRefusedAuthForwardedRecipientAndSurplusBytes) {
    // The greeting comes in four pieces with CR and LF apart, and the EHLO reply is cut inside
    // "SIZE". The 502 refuses AUTH LOGIN, 251 accepts the recipient, and the final 250 and 221
    // share one packet.
    ScriptedPeer peer({Say("22"), Say("0 peer"), Say(" ready\r"), Say("\n"), Hear(),
                       Say("250-peer\r\n250-SIZ"), Say("E 100000\r\n"), Say("250 AUTH LOGIN\r\n"), Hear(),
                       Say("502 5.5.1 not here\r\n"), Hear(), Say("250 ok\r\n"), Hear(),
                       Say("251 will forward\r\n"), Hear(), Say("354 go on\r\n"), HearData(),
                       Say("250 queued\r\n221 bye\r\n")});
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    ASSERT_TRUE(connection.Open({"127.0.0.1", peer.Port()}, Credentials(SmtpTlsMode::Auto))) << trace.All();
    // The refused authentication does not fail Open; it is only reported.
    EXPECT_TRUE(connection.AuthenticationFailed());
    EXPECT_TRUE(trace.Has("220 peer ready"));
    EXPECT_TRUE(trace.Has("250-peer\n250-SIZE 100000\n250 AUTH LOGIN"));
    EXPECT_TRUE(trace.Has("username Failure")) << trace.All();

    CSMTPMessage message;
    FillMessage(message);
    EXPECT_TRUE(connection.Send(message)) << trace.All();
    // Close reads the 221 kept from the packet that carried the 250, without waiting for more.
    EXPECT_TRUE(connection.Close()) << trace.All();  // the 221 came with the 250 and was kept

    std::vector<std::string> heard = peer.Heard();
    // Seven entries: EHLO, AUTH LOGIN, MAIL, RCPT, DATA, the message and QUIT.
    ASSERT_EQ(heard.size(), 7u);
    EXPECT_EQ(heard[0].rfind("EHLO ", 0), 0u);
    // After the 502 not a byte of the credentials: the next command is the sending's.
    EXPECT_EQ(heard[1], "AUTH LOGIN");
    EXPECT_EQ(heard[2], "MAIL FROM:<quillpost@example.org>");
    EXPECT_EQ(heard[3], "RCPT TO:<ann@example.org>");
    EXPECT_EQ(heard[4], "DATA");
    EXPECT_NE(heard[5].find("Subject: =?utf-8?B?UmVwb3J0?=\r\n"), std::string::npos) << heard[5];
    EXPECT_EQ(heard[6], "QUIT");
}

TEST(SmtpScriptedPeer, BrokenRepliesFailAtOnce) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        const char* traced;
    } cases[] = {
        {"closed in the middle of a reply",
         {Say("220-first line\r\n220-sec"), Hang()},
         "The SMTP server closed the connection"},
        {"flood without line ends", {Say(std::string(70000, 'x'))}, "Malformed SMTP reply: xxxx"},
        {"no reply code", {Say("hello there\r\n")}, "Malformed SMTP reply: hello there"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer for each case, on its own port.
        ScriptedPeer peer(c.script);
        TraceRecorder trace;
        CSMTPConnection connection(trace.Sink());
        EXPECT_FALSE(connection.Open({"127.0.0.1", peer.Port()}, Credentials(SmtpTlsMode::None)));
        // Each broken greeting fails Open with a Connect failure.
        EXPECT_EQ(connection.LastFailure(), SmtpFailure::Connect);
        bool found = false;
        for (const auto& line : trace.lines)
            found = found || line.rfind(c.traced, 0) == 0;
        EXPECT_TRUE(found) << trace.All();
        // No wait ran out: the failure was seen as it happened.
        for (const auto& line : trace.lines)
            EXPECT_EQ(line.find(" > "), std::string::npos) << line;
        // The trace stays under 1000 characters even for the 70000-byte flood.
        EXPECT_LE(trace.All().size(), 1000u);
        // Nothing was sent after the broken greeting, not even QUIT.
        connection.Close();
        EXPECT_EQ(peer.Heard(), std::vector<std::string>{});
    }
}

TEST(SmtpScriptedPeer, BytesAfterTheStartTlsReplyDropTheConnection) {
    // The 220 for STARTTLS and the next EHLO reply come in one packet, so bytes are already
    // waiting before the TLS handshake could start.
    ScriptedPeer peer({Say("220 peer\r\n"), Hear(), Say("250-peer\r\n250 STARTTLS\r\n"), Hear(),
                       Say("220 go ahead\r\n250-peer\r\n250 AUTH PLAIN LOGIN\r\n")});
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    EXPECT_FALSE(connection.Open({"127.0.0.1", peer.Port()}, Credentials(SmtpTlsMode::Auto)));
    EXPECT_EQ(connection.LastFailure(), SmtpFailure::Tls);
    EXPECT_EQ(trace.lines.back(), "The SMTP server sent bytes after its STARTTLS reply; connection dropped");
    std::vector<std::string> heard = peer.Heard();
    // Only EHLO and STARTTLS were sent before the client dropped the connection.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], "STARTTLS");
}

TEST(SmtpScriptedPeer, RefusedRecipientFailsTheSendingAndQuitFollows) {
    ScriptedPeer peer({Say("220 peer\r\n"), Hear(), Say("250 peer\r\n"), Hear(), Say("250 ok\r\n"), Hear(),
                       Say("550 no such user\r\n"), Hear(), Say("221 bye\r\n")});
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    SmtpSettings settings = Credentials(SmtpTlsMode::Auto);
    // With no user and password, the greeting command the peer records is HELO.
    settings.user.clear();
    settings.password.clear();
    ASSERT_TRUE(connection.Open({"127.0.0.1", peer.Port()}, settings));
    CSMTPMessage message;
    FillMessage(message);
    EXPECT_FALSE(connection.Send(message));
    EXPECT_EQ(connection.LastFailure(), SmtpFailure::Refused);
    EXPECT_EQ(connection.LastReplyCode(), 550);
    // LastReply keeps the refusing reply line without its line end.
    EXPECT_EQ(connection.LastReply(), "550 no such user");
    // After a refused recipient the connection is still up, so Close sends QUIT, gets 221 and
    // returns true.
    EXPECT_TRUE(connection.Close());
    std::vector<std::string> heard = peer.Heard();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].rfind("HELO ", 0), 0u);
    EXPECT_EQ(heard[3], "QUIT");
}

TEST(SmtpScriptedPeer, NoReplyAfterTheMessageTimesOutWithoutQuit) {
    ScriptedPeer peer({Say("220 peer\r\n"), Hear(), Say("250 peer\r\n"), Hear(), Say("250 ok\r\n"), Hear(),
                       Say("250 ok\r\n"), Hear(), Say("354 go\r\n"), HearData()});
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    // The peer reads the message and never answers, so the 300 ms reply wait runs out.
    connection.SetReplyTimeout(300);
    SmtpSettings settings;
    settings.tls = SmtpTlsMode::None;
    ASSERT_TRUE(connection.Open({"127.0.0.1", peer.Port()}, settings));
    CSMTPMessage message;
    FillMessage(message);
    EXPECT_FALSE(connection.Send(message));
    // The timeout drops the connection rather than leaving it mid-transaction.
    EXPECT_FALSE(connection.IsConnected());
    ASSERT_FALSE(trace.lines.empty());
    // The timeout line is console-only and names the 300 ms limit after " > ".
    EXPECT_TRUE(trace.consoleOnly.back());
    EXPECT_NE(trace.lines.back().find(" > 300"), std::string::npos) << trace.lines.back();
    // Close still returns true on a connection that is already down.
    EXPECT_TRUE(connection.Close());
    std::vector<std::string> heard = peer.Heard();
    // HELO, MAIL, RCPT, DATA and the message; no QUIT follows.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[3], "DATA");  // then the message, then nothing: no QUIT inside the data
}

TEST(SmtpScriptedPeer, BracketedIPv6Server) {
    ScriptedPeer peer({Say("220 v6 peer\r\n"), Hear(), Say("250 v6 peer\r\n"), Hear(), Say("221 bye\r\n")},
                      true);
    if (!peer.Listening())
        GTEST_SKIP() << "no ::1 on this host";
    SmtpServer server;
    // ParseSmtpServer accepts an IPv6 literal in brackets with a port after the closing bracket.
    ASSERT_TRUE(ParseSmtpServer("[::1]:" + std::to_string(peer.Port()), SmtpTlsMode::Auto, server));
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    // Default settings: no credentials and default TLS.
    ASSERT_TRUE(connection.Open(server, SmtpSettings{})) << trace.All();
    EXPECT_TRUE(connection.Close());
    EXPECT_EQ(peer.Heard().back(), "QUIT");
}

TEST(SmtpScriptedPeer, ConnectToAPeerThatNeverAcceptsTimesOut) {
    // A listener whose queue is full drops further connection requests: connect would wait for minutes.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = test_support::LoopbackAddress(0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::uint16_t port = ntohs(address.sin_port);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    TraceRecorder trace;
    CSMTPConnection connection(trace.Sink());
    // Both waits are 300 ms, so Open gives up quickly instead of waiting on the kernel's own
    // connect timeout.
    connection.SetConnectTimeout(300);
    connection.SetReplyTimeout(300);
    EXPECT_FALSE(connection.Open({"127.0.0.1", port}, SmtpSettings{}));
    EXPECT_EQ(connection.LastFailure(), SmtpFailure::Connect);
    EXPECT_TRUE(trace.Has("Unable to connect SMTP server, GetLastError= 110 (Connection timed out)"))
        << trace.All();
    // The fillers and the listener are closed only after Open has failed.
    for (int filler : fillers)
        ::close(filler);
    ::close(listener);
}

}  // namespace
