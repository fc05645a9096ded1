/*
 * Runs one SMTP dialogue over an SmtpTransport. Open connects, protects the connection, greets and
 * authenticates; Send issues MAIL FROM, RCPT TO and DATA and then sends the content; Close sends
 * QUIT. Every command goes through SendCommand and every reply through ReadReply, which keeps any
 * bytes past a whole reply in m_pending for the next read. Any transport failure calls Drop, which
 * clears m_connected, so every later command and reply returns false at once. The EHLO reply is
 * kept and searched for STARTTLS, AUTH and SIZE.
 */
#include "mailer/smtp/CSMTPConnection.h"

#include <signal.h>

#include <chrono>
#include <cstring>
#include <ctime>

#include "mailer/smtp/Base64.h"
#include "mailer/smtp/SmtpReply.h"
#include "mailer/smtp/SmtpTransport.h"
#include "platform/AsciiCase.h"
#include "platform/HostAddress.h"

namespace {

constexpr std::size_t kReceiveChunk = 4096;

/// The peer's text made safe for a console and a UTF-8 log: printable ASCII and line ends only.
std::string Printable(std::string_view text) {
    // For example, "250 OK\r\n" becomes "250 OK?\n". Bytes of 0x80 and above also become "?",
    // whether char is signed or not.
    std::string safe(text);
    for (char& c : safe) {
        if (c != '\n' && (c < 0x20 || c > 0x7E))
            c = '?';
    }
    return safe;
}

std::string ErrnoText(int error, const std::string& detail) {
    return std::to_string(error) + " (" + (detail.empty() ? std::strerror(error) : detail) + ")";
}

long long MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// "." at the start of a line becomes "..", so that no line of the message reads as its end.
std::string DotStuffed(const std::string& content) {
    std::string stuffed;
    stuffed.reserve(content.size() + content.size() / 64);
    // lineStart begins true, so a "." as the very first byte is doubled too; for example,
    // "a\r\n.b" becomes "a\r\n..b".
    bool lineStart = true;
    for (char c : content) {
        if (lineStart && c == '.')
            stuffed += '.';
        stuffed += c;
        lineStart = c == '\n';
    }
    return stuffed;
}

/// The first word of each extension line of an EHLO reply, and what follows it.
bool FindExtension(const std::string& ehloReply, std::string_view keyword,
                   std::string* parameters = nullptr) {
    std::size_t at = 0;
    bool firstLine = true;
    while (at < ehloReply.size()) {
        std::size_t end = ehloReply.find('\n', at);
        if (end == std::string::npos)
            end = ehloReply.size();
        std::string_view line(ehloReply.data() + at, end - at);
        at = end + 1;
        if (firstLine) {  // the greeting line carries the server's name, not an extension
            firstLine = false;
            continue;
        }
        // Drops the first four characters of each line, such as "250-". So "250-SIZE 35882577"
        // leaves "SIZE 35882577": the keyword "SIZE" matches ignoring case, and the parameters are
        // "35882577". A matching word with no blank after it gives empty parameters.
        line.remove_prefix(std::min<std::size_t>(4, line.size()));
        std::size_t blank = line.find(' ');
        if (platform::EqualsNoCase(line.substr(0, blank), keyword)) {
            if (parameters)
                *parameters = blank == std::string_view::npos ? "" : std::string(line.substr(blank + 1));
            return true;
        }
    }
    return false;
}

bool HasWord(const std::string& words, std::string_view word) {
    std::size_t at = 0;
    // Splits on single blanks and compares each word ignoring case. An empty list compares one
    // empty word, which matches only an empty `word`.
    while (at <= words.size()) {
        std::size_t end = words.find(' ', at);
        if (end == std::string::npos)
            end = words.size();
        if (platform::EqualsNoCase(std::string_view(words).substr(at, end - at), word))
            return true;
        at = end + 1;
    }
    return false;
}

void IgnoreSigpipe() {
    struct sigaction current {};
    // Only a default handler is replaced; a handler or ignore the process already set is left as
    // it is. With SIGPIPE ignored, a write to a closed peer returns an error instead of ending the
    // process.
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

}  // namespace

CSMTPConnection::CSMTPConnection(SmtpTrace trace) : m_trace(std::move(trace)) {}

CSMTPConnection::~CSMTPConnection() {
    Close();
}

void CSMTPConnection::Trace(const std::string& line, SmtpTraceTarget target) const {
    if (m_trace)
        m_trace(line, target);
}

// Resets every per-dialogue field together. Clearing m_ehloReply keeps the extensions of an
// earlier server from steering the next dialogue.
void CSMTPConnection::Drop() {
    m_transport.reset();
    m_pending.clear();
    m_ehloReply.clear();
    m_connected = false;
}

bool CSMTPConnection::Fail(SmtpFailure failure) {
    m_lastFailure = failure;
    return false;
}

bool CSMTPConnection::SendCommand(const std::string& command, const char* traceAs) {
    if (!m_connected)
        return false;
    // `command` must end in CR LF, which the trace drops. Credentials pass a traceAs of "*****" so
    // that they never reach the trace.
    Trace(traceAs ? std::string(traceAs) : Printable(command.substr(0, command.size() - 2)));
    std::string detail;
    if (m_transport->SendAll(command, m_replyTimeoutMs, detail))
        return true;
    Trace("Fail to send to the SMTP server: " + detail);
    // After a failed send, every later command and reply returns false at once, without touching
    // the network.
    Drop();
    return false;
}

bool CSMTPConnection::ReadReply(int& code) {
    if (!m_connected)
        return false;
    // `start` is reset on every received chunk and only feeds the time-out trace line. Each
    // Receive waits up to m_replyTimeoutMs, so the limit applies to silence, not to the whole
    // reply.
    long long start = MonotonicMs();
    std::string text;
    for (;;) {
        // The whole buffer is scanned again after each chunk. Any result other than Complete or
        // Malformed leads to another Receive.
        ReplyScan scan = ScanReply(m_pending, code, text);
        if (scan == ReplyScan::Complete)
            break;
        if (scan == ReplyScan::Malformed) {
            Trace("Malformed SMTP reply: " + Printable(m_pending.substr(0, 200)));
            Drop();
            return false;
        }
        std::string detail;
        switch (m_transport->Receive(m_pending, kReceiveChunk, m_replyTimeoutMs, detail)) {
            case SmtpTransport::ReceiveResult::Data:
                start = MonotonicMs();
                continue;
            case SmtpTransport::ReceiveResult::TimedOut:
                Trace(std::to_string(MonotonicMs()) + " - " + std::to_string(start) + " > " +
                          std::to_string(m_replyTimeoutMs),
                      SmtpTraceTarget::ConsoleOnly);
                break;
            case SmtpTransport::ReceiveResult::Closed:
                Trace("The SMTP server closed the connection");
                break;
            case SmtpTransport::ReceiveResult::Failed:
                Trace("Fail to receive from the SMTP server: " + detail);
                break;
        }
        // On any receive failure the partial bytes become LastReply with code 0. m_lastReply must
        // be set before Drop clears m_pending.
        m_lastReplyCode = 0;
        m_lastReply = Printable(m_pending);
        Drop();
        return false;
    }
    Trace(Printable(text));
    m_lastReply = Printable(text);
    m_lastReplyCode = code;
    return true;
}

bool CSMTPConnection::AwaitReply(int expectedCode) {
    int code = 0;
    // A reply with another code leaves the connection open; only transport failures and malformed
    // replies drop it.
    return ReadReply(code) && code == expectedCode;
}

bool CSMTPConnection::Greet(const std::string& keyword) {
    std::string host = platform::HostName();
    // The host name goes into the command line, so an empty name, or one with a blank, CR or LF,
    // is replaced by "localhost".
    if (host.empty() || host.find_first_of(" \r\n") != std::string::npos)
        host = "localhost";
    if (!SendCommand(keyword + " " + host + "\r\n", keyword.c_str()) || !AwaitReply(250))
        return false;
    // Only an EHLO reply is kept. After HELO, m_ehloReply stays empty, so FindExtension finds no
    // STARTTLS, AUTH or SIZE.
    if (keyword == "EHLO")
        m_ehloReply = m_lastReply;
    return true;
}

bool CSMTPConnection::StartTls(const SmtpServer& server, const SmtpSettings& settings) {
    if (!FindExtension(m_ehloReply, "STARTTLS")) {
        Trace("The SMTP server does not offer STARTTLS");
        return false;
    }
    if (!SendCommand("STARTTLS\r\n") || !AwaitReply(220))
        return false;
    if (!m_pending.empty()) {
        // Whatever came with the 220 was sent before the protection began: it must not be read as
        // a reply inside TLS.
        Trace("The SMTP server sent bytes after its STARTTLS reply; connection dropped");
        Drop();
        return false;
    }
    std::string detail;
    if (!m_transport->StartTls(server.host, settings.caFile, m_connectTimeoutMs, detail)) {
        Trace("TLS failed: " + detail);
        Drop();
        return false;
    }
    return true;
}

bool CSMTPConnection::SendCredential(const std::string& line, int expected, const char* traceWord) {
    // The flag is sticky for the dialogue and is set before the line goes out, whatever the
    // result. If the connection is already dropped, nothing is sent and the flag stays as it was.
    m_credentialsInClear = m_credentialsInClear || (m_connected && !m_transport->IsTls());
    bool ok = SendCommand(line + "\r\n", "*****") && AwaitReply(expected);
    Trace(std::string(traceWord) + " " + (ok ? "OK" : "Failure"));
    return ok;
}

bool CSMTPConnection::Authenticate(const SmtpSettings& settings) {
    std::string mechanisms;
    FindExtension(m_ehloReply, "AUTH", &mechanisms);
    // Auto picks PLAIN only when the EHLO AUTH line lists it. Every other case, including Auto
    // with no AUTH line, uses LOGIN.
    bool plain = settings.auth == SmtpAuthMethod::Plain ||
                 (settings.auth == SmtpAuthMethod::Auto && HasWord(mechanisms, "PLAIN"));
    const char* command = plain ? "AUTH PLAIN" : "AUTH LOGIN";
    bool ok = SendCommand(std::string(command) + "\r\n") && AwaitReply(334);
    if (!ok) {
        // When the AUTH command itself is refused, the trace names the step callers watch for:
        // "password" for PLAIN, "username" for LOGIN.
        Trace(std::string(plain ? "password" : "username") + " Failure");
    } else if (plain) {
        // PLAIN sends "\0user\0password" as one Base64 line and expects 235. For example, user "a"
        // and password "b" give the bytes 00 61 00 62, which encode as "AGEAYg==". LOGIN sends the
        // user, then the password, each after a 334.
        ok = SendCredential(Base64Encode(std::string(1, '\0') + settings.user + '\0' + settings.password),
                            235, "password");
    } else {
        ok = SendCredential(Base64Encode(settings.user), 334, "username") &&
             SendCredential(Base64Encode(settings.password), 235, "password");
    }
    if (m_credentialsInClear)
        Trace("Warning: the password went to the SMTP server in plain text, without TLS");
    return ok;
}

bool CSMTPConnection::Open(const SmtpServer& server, const SmtpSettings& settings) {
    // Close first ends any earlier dialogue with QUIT. The failed-open count goes back to 0 only
    // on success.
    Close();
    IgnoreSigpipe();
    m_authFailed = false;
    m_credentialsInClear = false;
    m_lastFailure = SmtpFailure::None;
    if (OpenDialogue(server, settings)) {
        m_failedOpens = 0;
        return true;
    }
    ++m_failedOpens;
    return false;
}

bool CSMTPConnection::OpenDialogue(const SmtpServer& server, const SmtpSettings& settings) {
    Trace("Start to connect");
    // A new transport for each attempt, so nothing from an earlier connection carries over.
    m_transport = std::make_unique<SmtpTransport>();
    int error = 0;
    std::string detail;
    SmtpTransport::ConnectResult connected =
        m_transport->Connect(server.host, server.port, m_connectTimeoutMs, error, detail);
    if (connected != SmtpTransport::ConnectResult::Connected) {
        Trace((connected == SmtpTransport::ConnectResult::NoSocket
                   ? "Fail to create socket, GetLastError= "
                   : "Unable to connect SMTP server, GetLastError= ") +
              ErrnoText(error, detail));
        Drop();
        return Fail(SmtpFailure::Connect);
    }
    // Implicit TLS starts before the greeting is read, so the 220 already arrives inside TLS.
    if (settings.tls == SmtpTlsMode::Implicit &&
        !m_transport->StartTls(server.host, settings.caFile, m_connectTimeoutMs, detail)) {
        Trace("TLS failed: " + detail);
        Drop();
        return Fail(SmtpFailure::Tls);
    }
    // AwaitReply returns false at once unless m_connected is set. From here on, Close sends QUIT
    // before releasing the transport.
    m_connected = true;
    if (!AwaitReply(220)) {
        Trace("Unexpected SMTP response is received", SmtpTraceTarget::ConsoleOnly);
        Close();
        return Fail(SmtpFailure::Connect);
    }
    bool credentials = settings.HasCredentials();
    // EHLO is used only when extensions matter. For example, tls Auto without credentials sends
    // HELO and never upgrades.
    bool ehlo = credentials || settings.tls == SmtpTlsMode::StartTls || settings.tls == SmtpTlsMode::Implicit;
    if (!Greet(ehlo ? "EHLO" : "HELO")) {
        Close();
        return Fail(SmtpFailure::Connect);
    }
    // Auto upgrades only with credentials and only when STARTTLS is offered. StartTls mode demands
    // it, failing with Tls when the server does not offer it.
    bool startTls =
        settings.tls == SmtpTlsMode::StartTls ||
        (settings.tls == SmtpTlsMode::Auto && credentials && FindExtension(m_ehloReply, "STARTTLS"));
    if (startTls) {
        if (!StartTls(server, settings)) {
            Close();
            return Fail(SmtpFailure::Tls);
        }
        // The extensions offered in plain text may have been forged: ask again under TLS.
        if (!Greet("EHLO")) {
            Close();
            return Fail(SmtpFailure::Connect);
        }
    }
    // A failed authentication records Authentication without Fail. Open still returns true while
    // the connection stands, and false only if a step dropped it.
    if (credentials && !Authenticate(settings)) {
        m_authFailed = true;
        m_lastFailure = SmtpFailure::Authentication;
        if (!m_connected)
            return false;
    }
    return true;
}

bool CSMTPConnection::Send(const CSMTPMessage& message) {
    if (!m_connected) {
        Trace("Not connected to the SMTP server");
        // Keeps a failure that Open already recorded; otherwise records Connect.
        if (m_lastFailure == SmtpFailure::None)
            m_lastFailure = SmtpFailure::Connect;
        return false;
    }
    std::string problem = message.m_From.Problem();
    if (!problem.empty()) {
        Trace("Sender refused (" + problem + "): " + Printable(message.m_From.address));
        return Fail(SmtpFailure::Refused);
    }
    const auto& to = message.Recipients(CSMTPMessage::TO);
    const auto& cc = message.Recipients(CSMTPMessage::CC);
    const auto& bcc = message.Recipients(CSMTPMessage::BCC);
    if (to.empty() && cc.empty() && bcc.empty()) {
        Trace("No recipient to send to");
        return Fail(SmtpFailure::Refused);
    }
    // The terminator "\r\n.\r\n" counts toward the SIZE check. For example, SIZE 1000 refuses 1001
    // bytes, and SIZE 0 or a missing number sets no limit.
    std::string content = DotStuffed(message.BuildContent(std::time(nullptr))) + "\r\n.\r\n";
    std::string size;
    if (FindExtension(m_ehloReply, "SIZE", &size)) {
        unsigned long long limit = std::strtoull(size.c_str(), nullptr, 10);
        if (limit > 0 && content.size() > limit) {
            Trace("The message of " + std::to_string(content.size()) + " bytes is larger than the " +
                  std::to_string(limit) + " bytes the SMTP server accepts");
            return Fail(SmtpFailure::Refused);
        }
    }
    // After a refused MAIL FROM, RCPT TO or DATA, the connection stays open so that Close can
    // still send QUIT.
    if (!SendCommand("MAIL FROM:<" + message.m_From.address + ">\r\n") || !AwaitReply(250)) {
        return Fail(SmtpFailure::Refused);
    }
    // Bcc addresses get RCPT TO like the others, but the header built by CSMTPMessage never names
    // them.
    for (const auto* list : {&to, &cc, &bcc}) {
        for (const CSMTPAddress& recipient : *list) {
            int code = 0;
            if (!SendCommand("RCPT TO:<" + recipient.address + ">\r\n") || !ReadReply(code) ||
                (code != 250 && code != 251)) {
                return Fail(SmtpFailure::Refused);
            }
        }
    }
    if (!SendCommand("DATA\r\n") || !AwaitReply(354))
        return Fail(SmtpFailure::Refused);
    std::string detail;
    // The content goes straight to the transport rather than through SendCommand, so it is not
    // traced.
    if (!m_transport->SendAll(content, m_replyTimeoutMs, detail)) {
        // The server is still reading the message: a QUIT now would only become part of it.
        Trace("Fail to send to the SMTP server: " + detail);
        Drop();
        return Fail(SmtpFailure::Refused);
    }
    if (!AwaitReply(250))
        return Fail(SmtpFailure::Refused);
    return true;
}

bool CSMTPConnection::Close() {
    // Not being connected counts as success; Drop runs in either case.
    bool ok = !m_connected || (SendCommand("QUIT\r\n") && AwaitReply(221));
    Drop();
    return ok;
}
