/*
 * Carries the SMTP byte stream over one TCP socket, either plain or wrapped in TLS by OpenSSL.
 * Connect resolves the host and tries each address in turn with a non-blocking connect bounded by
 * a timeout. StartTls then layers a verified TLS session over that socket, and from then on
 * SendAll and Receive go through the SSL object. Every wait is a poll on the non-blocking socket.
 * Close frees the SSL object, the context and the socket, and Connect calls it first so the object
 * can be reused.
 */
#include "mailer/smtp/SmtpTransport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool IsAddressLiteral(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::string OpenSslErrors() {
    std::string text;
    // Drains the thread's OpenSSL error queue and joins the entries with "; ", leaving the queue
    // empty for the next call.
    while (unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        text += (text.empty() ? "" : "; ") + std::string(line);
    }
    return text;
}

/// Connects one socket to one address; the socket stays open only on success.
int ConnectOne(const addrinfo& address, int timeoutMs, int& socketOut, bool& noSocket) {
    int fd =
        ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    noSocket = fd < 0;
    if (fd < 0)
        return errno;
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        // A non-blocking connect usually reports EINPROGRESS. If the socket becomes writable
        // within the timeout, the connect has finished, and SO_ERROR tells whether it succeeded
        // (0) or why it failed.
        if (error == EINPROGRESS) {
            pollfd entry{fd, POLLOUT, 0};
            int ready;
            do {
                ready = ::poll(&entry, 1, timeoutMs);
            } while (ready < 0 && errno == EINTR);
            socklen_t length = sizeof error;
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready < 0) {
                error = errno;
            } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                error = errno;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        return error;
    }
    socketOut = fd;
    return 0;
}

}  // namespace

SmtpTransport::ConnectResult SmtpTransport::Connect(const std::string& host, std::uint16_t port,
                                                    int timeoutMs, int& error, std::string& detail) {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    int lookup = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
    if (lookup != 0) {
        // Only EAI_SYSTEM leaves a meaningful errno. Other resolver failures are reported as
        // EINVAL, with the resolver's own text in `detail`.
        error = lookup == EAI_SYSTEM ? errno : EINVAL;
        detail = std::string("cannot resolve \"") + host + "\": " + ::gai_strerror(lookup);
        return ConnectResult::Failed;
    }
    // This value is reported only if no address is tried. Each ConnectOne overwrites it, so a
    // failure reports the errno of the last address.
    error = ECONNREFUSED;
    bool noSocket = false;
    for (addrinfo* address = addresses; address && m_socket < 0; address = address->ai_next) {
        error = ConnectOne(*address, timeoutMs, m_socket, noSocket);
    }
    ::freeaddrinfo(addresses);
    if (m_socket >= 0)
        return ConnectResult::Connected;
    detail = std::strerror(error);
    // NoSocket is returned only when the last address tried failed at socket() itself rather than
    // at connecting.
    return noSocket ? ConnectResult::NoSocket : ConnectResult::Failed;
}

bool SmtpTransport::WaitFor(short events, int timeoutMs) const {
    pollfd entry{m_socket, events, 0};
    int ready;
    do {
        // An interrupted poll restarts with the full timeout. Error and hang-up events also count
        // as ready, so the read or write that follows reports the actual failure.
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

SmtpTransport::Wait SmtpTransport::SslWait(int result, int timeoutMs, std::string& detail) {
    int reason = SSL_get_error(m_ssl, result);
    // OpenSSL needs the socket readable or writable before the same call is retried. Any other
    // outcome is final, and marking TLS as broken stops Close from sending a close_notify over a
    // failed session.
    if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
        if (WaitFor(reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, timeoutMs))
            return Wait::Ready;
        detail = "timed out";
        return Wait::TimedOut;
    }
    m_tlsBroken = true;
    detail = OpenSslErrors();
    if (detail.empty())
        detail = reason == SSL_ERROR_SYSCALL && errno != 0 ? std::strerror(errno) : "connection closed";
    return Wait::Failed;
}

bool SmtpTransport::StartTls(const std::string& host, const std::string& caFile, int timeoutMs,
                             std::string& detail) {
    ERR_clear_error();
    m_context = SSL_CTX_new(TLS_client_method());
    // Anything below TLS 1.2 is refused. After any failure below, m_context and m_ssl may stay
    // allocated until Close frees them.
    if (!m_context || !SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION)) {
        detail = OpenSslErrors();
        return false;
    }
    // With SSL_VERIFY_PEER and no callback, a certificate that does not chain to the trust anchors
    // aborts the handshake.
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    bool anchors = caFile.empty() ? SSL_CTX_set_default_verify_paths(m_context) == 1
                                  : SSL_CTX_load_verify_locations(m_context, caFile.c_str(), nullptr) == 1;
    if (!anchors) {
        detail = "cannot load the trust anchors" +
                 (caFile.empty() ? std::string() : " from \"" + caFile + "\"") + ": " + OpenSslErrors();
        return false;
    }
    m_ssl = SSL_new(m_context);
    if (!m_ssl || !SSL_set_fd(m_ssl, m_socket)) {
        detail = OpenSslErrors();
        return false;
    }
    // Lets SSL_write return after writing part of the data, so SendAll advances by what was sent,
    // just as it does with send().
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE);
    bool named;
    // An address literal is matched against the certificate's IP entries and is not set as SNI. A
    // host name is matched without partial wildcards such as "w*.example.com" and is also sent as
    // SNI.
    if (IsAddressLiteral(host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.c_str()) == 1;
    } else {
        SSL_set_hostflags(m_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = SSL_set1_host(m_ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(m_ssl, host.c_str()) == 1;
    }
    if (!named) {
        detail = "cannot check the server's name \"" + host + "\"";
        return false;
    }
    for (;;) {
        int result = SSL_connect(m_ssl);
        if (result == 1)
            return true;
        std::string reason;
        if (SslWait(result, timeoutMs, reason) != Wait::Ready) {
            // A verify result other than OK means the certificate caused the failure, and that
            // reason is reported in place of the generic handshake error.
            long verify = SSL_get_verify_result(m_ssl);
            detail = verify != X509_V_OK
                         ? std::string("certificate not accepted: ") + X509_verify_cert_error_string(verify)
                         : "handshake failed: " + reason;
            return false;
        }
    }
}

bool SmtpTransport::SendAll(std::string_view data, int timeoutMs, std::string& detail) {
    while (!data.empty()) {
        if (m_ssl) {
            ERR_clear_error();
            int sent =
                SSL_write(m_ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
            if (sent > 0) {
                data.remove_prefix(static_cast<std::size_t>(sent));
            } else if (SslWait(sent, timeoutMs, detail) != Wait::Ready) {
                return false;
            }
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // signal.
        ssize_t sent = ::send(m_socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(POLLOUT, timeoutMs)) {
                detail = "timed out";
                return false;
            }
        } else if (errno != EINTR) {
            detail = std::strerror(errno);
            return false;
        }
    }
    return true;
}

SmtpTransport::ReceiveResult SmtpTransport::Receive(std::string& buffer, std::size_t limit, int timeoutMs,
                                                    std::string& detail) {
    std::size_t start = buffer.size();
    // Appends `limit` bytes of room after the data already held, then trims to what arrived. On
    // every outcome other than Data, the buffer is restored to its old size.
    buffer.resize(start + limit);
    char* into = buffer.data() + start;
    for (;;) {
        if (m_ssl) {
            ERR_clear_error();
            int received = SSL_read(m_ssl, into, static_cast<int>(limit));
            if (received > 0) {
                buffer.resize(start + static_cast<std::size_t>(received));
                return ReceiveResult::Data;
            }
            int reason = SSL_get_error(m_ssl, received);
            // A TLS close_notify from the peer is an orderly end and is reported the same way as a
            // plain socket's zero-byte read.
            if (reason == SSL_ERROR_ZERO_RETURN) {
                buffer.resize(start);
                return ReceiveResult::Closed;
            }
            if (Wait wait = SslWait(received, timeoutMs, detail); wait != Wait::Ready) {
                buffer.resize(start);
                return wait == Wait::TimedOut ? ReceiveResult::TimedOut : ReceiveResult::Failed;
            }
            continue;
        }
        ssize_t received = ::recv(m_socket, into, limit, 0);
        if (received > 0) {
            buffer.resize(start + static_cast<std::size_t>(received));
            return ReceiveResult::Data;
        }
        if (received == 0) {
            buffer.resize(start);
            return ReceiveResult::Closed;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(POLLIN, timeoutMs)) {
                buffer.resize(start);
                detail = "timed out";
                return ReceiveResult::TimedOut;
            }
        } else if (errno != EINTR) {
            buffer.resize(start);
            detail = std::strerror(errno);
            return ReceiveResult::Failed;
        }
    }
}

void SmtpTransport::Close() {
    if (m_ssl) {
        // Our close_notify is sent only when the handshake finished and no TLS call has failed.
        if (!m_tlsBroken && SSL_is_init_finished(m_ssl))
            SSL_shutdown(m_ssl);  // not waiting for the peer's
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    // The SSL object is freed before its context and before the socket it uses.
    if (m_context) {
        SSL_CTX_free(m_context);
        m_context = nullptr;
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    m_tlsBroken = false;
}
