// Public: the mailer's SMTP settings: the environment variables beyond the command line, and the
// "-s host[:port]" value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// How the connection is protected.
enum class SmtpTlsMode {
    Auto,      // with credentials: STARTTLS whenever EHLO offers it (verified, no fall-back after a
               // failure), else plain with a warning; without credentials the plain HELO dialogue
    StartTls,  // EHLO always, STARTTLS required
    Implicit,  // TLS from the first byte (port 465 by default), EHLO always
    None,      // plain text, HELO without credentials, EHLO with them
};

/// Which AUTH mechanism carries the credentials.
enum class SmtpAuthMethod {
    Login,  // AUTH LOGIN: user and password each after their own 334
    Plain,  // AUTH PLAIN: one credentials line after the 334
    Auto,   // PLAIN when EHLO offers it, else LOGIN
};

struct SmtpSettings {
    SmtpTlsMode tls = SmtpTlsMode::Auto;
    std::string caFile;    // PEM trust anchors; empty: the system's
    std::string user;      // plain text, not yet Base64
    std::string password;  // plain text, not yet Base64; empty with no credentials
    std::string from;      // the sender address: QUILLPOST_SMTP_FROM or "quillpost@<host name>"
    SmtpAuthMethod auth = SmtpAuthMethod::Login;

    bool HasCredentials() const { return !user.empty() || !password.empty(); }
};

/// Looks an environment variable up; nullptr when unset. Tests pass a table of their own.
using EnvironmentLookup = std::function<const char*(const char* name)>;

/// Fills `settings` from QUILLPOST_SMTP_TLS (auto, starttls, implicit, none), QUILLPOST_SMTP_CAFILE,
/// QUILLPOST_SMTP_FROM and QUILLPOST_SMTP_AUTH (login, plain, auto); values are compared without regard
/// to case, an empty or unset variable keeps the default. The credentials: `commandUser` and
/// `commandPassword` (the "-u" value split at its first ";") win; an empty user is taken from
/// QUILLPOST_SMTP_USER, an empty password from QUILLPOST_SMTP_PASSWORD, else from the first line of the
/// file QUILLPOST_SMTP_PASSWORD_FILE names (so the password need not stand on the process list).
/// False with `error` set (one line for the console and the run log, never holding the password) for an
/// unknown TLS or AUTH value or a password file that cannot be read.
bool ReadSmtpSettings(std::string_view commandUser, std::string_view commandPassword, SmtpSettings& settings,
                      std::string& error, const EnvironmentLookup& lookup = nullptr);

/// Where to connect: a host name, a dotted IPv4 address or an IPv6 address (without brackets).
struct SmtpServer {
    std::string host;
    std::uint16_t port = 25;
};

/// Parses "host", "host:port", "[v6]", "[v6]:port" and a bare IPv6 address ("::1", taken whole).
/// Without a port: 25, or 465 when `tls` is Implicit. False for an empty host, a port that is not a
/// decimal number in 1..65535, or unbalanced brackets.
bool ParseSmtpServer(std::string_view text, SmtpTlsMode tls, SmtpServer& server);
