// Internal: the byte stream under the SMTP dialogue: a non-blocking TCP socket, later wrapped in TLS.
// Every wait is a poll with a time-out; every failure closes nothing by itself (Close does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ssl_ctx_st;
struct ssl_st;

class SmtpTransport {
  public:
    SmtpTransport() = default;
    ~SmtpTransport() { Close(); }
    SmtpTransport(const SmtpTransport&) = delete;
    SmtpTransport& operator=(const SmtpTransport&) = delete;

    enum class ConnectResult { Connected, NoSocket, Failed };
    /// Connects to every address `host` resolves to in turn, each with `timeoutMs`, until one answers;
    /// the sockets of failed tries are closed at once. On failure `error` is the errno of the last try
    /// and `detail` a text for it (the resolver's when the name does not resolve); NoSocket when that
    /// try could not even create its socket.
    ConnectResult Connect(const std::string& host, std::uint16_t port, int timeoutMs, int& error,
                          std::string& detail);

    /// TLS handshake on the connected socket, the peer's certificate verified against `caFile` (PEM;
    /// empty: the system's anchors) and matched to `host` (a name, or an IP address literal). False with
    /// `detail` saying why.
    bool StartTls(const std::string& host, const std::string& caFile, int timeoutMs, std::string& detail);

    /// Sends every byte, waiting at most `timeoutMs` for each bit of progress. False with `detail`.
    bool SendAll(std::string_view data, int timeoutMs, std::string& detail);

    enum class ReceiveResult { Data, Closed, TimedOut, Failed };
    /// Appends what arrives within `timeoutMs` (at most `limit` bytes) to `buffer`.
    ReceiveResult Receive(std::string& buffer, std::size_t limit, int timeoutMs, std::string& detail);

    bool IsTls() const { return m_ssl != nullptr; }
    void Close();

  private:
    enum class Wait { Ready, TimedOut, Failed };
    bool WaitFor(short events, int timeoutMs) const;
    /// After an SSL call that returned `result`: waits for the socket when TLS wants it, else fails.
    Wait SslWait(int result, int timeoutMs, std::string& detail);

    int m_socket = -1;
    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_ssl = nullptr;
    bool m_tlsBroken = false;  // after a fatal TLS error no close_notify may be sent
};
