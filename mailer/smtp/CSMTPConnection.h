// Public: a blocking SMTP client for one dialogue: connect (plain, STARTTLS or implicit TLS), greet,
// authenticate, send one message, QUIT. Every command and reply is traced to the SmtpTrace sink.
#pragma once

#include <memory>
#include <string>

#include "mailer/smtp/CSMTPMessage.h"
#include "mailer/smtp/SmtpSettings.h"
#include "mailer/smtp/SmtpTrace.h"

/// What ended the dialogue, for callers that tell failures apart (the strict exit status).
enum class SmtpFailure {
    None,
    Connect,         // name lookup, socket, connect or its time-out, greeting, HELO/EHLO
    Tls,             // STARTTLS missing or refused, handshake, certificate or host name not verified
    Authentication,  // AUTH refused at any step (Open still succeeds, as the server may accept anyway)
    Refused,         // a command of the sending refused, the message too large for SIZE, a lost connection
};

class SmtpTransport;

/// Single-threaded; one object serves one dialogue at a time.
class CSMTPConnection {
  public:
    /// After this many failed Open calls Send fails at once, without touching the network.
    static constexpr int kMaxFailedOpens = 5;

    explicit CSMTPConnection(SmtpTrace trace = nullptr);
    /// Closes as Close does while connected.
    ~CSMTPConnection();
    CSMTPConnection(const CSMTPConnection&) = delete;
    CSMTPConnection& operator=(const CSMTPConnection&) = delete;

    /// Connects to `server` (every address its name resolves to, each with the connect time-out),
    /// protects the connection as settings.tls says (certificate and host name verified against
    /// settings.caFile or the system's anchors), greets and, with credentials, authenticates: each
    /// credentials line goes out only after a 334 to the step before and is traced as "*****"; when they
    /// went without TLS a warning line says so. Traces "Start to connect", the commands, the replies, and
    /// "username OK|Failure", "password OK|Failure". A failed authentication does not fail Open (see
    /// AuthenticationFailed). On failure every socket is closed and false is returned. Ignores SIGPIPE
    /// for the process (the TLS layer writes with plain write calls).
    bool Open(const SmtpServer& server, const SmtpSettings& settings);

    /// Sends the message: MAIL FROM, one RCPT TO per To, Cc and Bcc address (250 or 251 accepts it,
    /// any other reply fails the sending), DATA, the dot-stuffed content, ".". Fails before MAIL FROM when
    /// the server's SIZE is smaller than the message. False at once when not connected. After a failure
    /// inside DATA the connection is closed without QUIT; after other failures it stays open for Close.
    bool Send(const CSMTPMessage& message);

    /// While connected: QUIT and await 221. Closes the socket in every case. False when QUIT failed.
    bool Close();

    /// Reads one whole reply (RFC 5321: multi-line up to the last "NNN " line, at most 64 KiB, bytes
    /// after it kept for the next reply), traces it and compares its code. False on another code, a
    /// malformed or oversized reply, a closed connection (at once) or the reply time-out.
    bool AwaitReply(int expectedCode);

    /// Waits for a reply: at most this long without receiving a byte. Initially 60000 ms.
    void SetReplyTimeout(int milliseconds) { m_replyTimeoutMs = milliseconds; }
    /// Waits for one connect (and a TLS handshake) at most this long. Initially 20000 ms.
    void SetConnectTimeout(int milliseconds) { m_connectTimeoutMs = milliseconds; }

    bool IsConnected() const { return m_connected; }
    int FailedOpens() const { return m_failedOpens; }
    bool AuthenticationFailed() const { return m_authFailed; }
    SmtpFailure LastFailure() const { return m_lastFailure; }
    /// The code and text of the last reply read, so after a failure the one that failed (a multi-line
    /// reply's lines joined by "\n"); code 0 and the bytes received when no whole reply came.
    int LastReplyCode() const { return m_lastReplyCode; }
    const std::string& LastReply() const { return m_lastReply; }

  private:
    bool OpenDialogue(const SmtpServer& server, const SmtpSettings& settings);
    bool Fail(SmtpFailure failure);
    bool SendCommand(const std::string& command, const char* traceAs = nullptr);
    bool ReadReply(int& code);
    bool Greet(const std::string& keyword);
    bool StartTls(const SmtpServer& server, const SmtpSettings& settings);
    bool Authenticate(const SmtpSettings& settings);
    bool SendCredential(const std::string& line, int expected, const char* traceWord);
    void Trace(const std::string& line, SmtpTraceTarget target = SmtpTraceTarget::ConsoleAndLog) const;
    void Drop();

    SmtpTrace m_trace;
    std::unique_ptr<SmtpTransport> m_transport;
    std::string m_pending;  // bytes received after the last complete reply
    std::string m_ehloReply;
    bool m_connected = false;
    bool m_authFailed = false;
    bool m_credentialsInClear = false;
    int m_failedOpens = 0;
    int m_replyTimeoutMs = 60000;
    int m_connectTimeoutMs = 20000;
    int m_lastReplyCode = 0;
    std::string m_lastReply;
    SmtpFailure m_lastFailure = SmtpFailure::None;
};
