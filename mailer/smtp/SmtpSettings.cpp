/*
 * Turns environment variables and command-line credentials into SmtpSettings, and splits the
 * server argument into host and port. Variables come from the test lookup when one is given, else
 * from the process environment. ReadSmtpSettings resets the settings and checks the TLS and AUTH
 * names, the only values that can be rejected, before it gathers the sender and credentials. The
 * password falls back from the command line to the environment, then to a file.
 */
#include "mailer/smtp/SmtpSettings.h"

#include <cstdlib>
#include <fstream>

#include "platform/AsciiCase.h"
#include "platform/HostAddress.h"

namespace {

// An unset variable and an empty one both give "", so callers cannot tell them apart and keep the
// default for both.
std::string Variable(const EnvironmentLookup& lookup, const char* name) {
    const char* value = lookup ? lookup(name) : std::getenv(name);
    return value ? value : "";
}

bool ParseTlsMode(const std::string& value, SmtpTlsMode& mode) {
    static const std::pair<const char*, SmtpTlsMode> kModes[] = {{"auto", SmtpTlsMode::Auto},
                                                                 {"starttls", SmtpTlsMode::StartTls},
                                                                 {"implicit", SmtpTlsMode::Implicit},
                                                                 {"none", SmtpTlsMode::None}};
    for (const auto& [name, candidate] : kModes) {
        if (platform::EqualsNoCase(value, name)) {
            mode = candidate;
            return true;
        }
    }
    return false;
}

bool ParseAuthMethod(const std::string& value, SmtpAuthMethod& method) {
    static const std::pair<const char*, SmtpAuthMethod> kMethods[] = {
        {"login", SmtpAuthMethod::Login}, {"plain", SmtpAuthMethod::Plain}, {"auto", SmtpAuthMethod::Auto}};
    for (const auto& [name, candidate] : kMethods) {
        if (platform::EqualsNoCase(value, name)) {
            method = candidate;
            return true;
        }
    }
    return false;
}

/// The first line of the file, without its line end.
bool ReadPasswordFile(const std::string& path, std::string& password) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // getline stops at the first LF. An empty file reads as an empty password but still counts as
    // success, since only a bad stream fails.
    std::getline(in, password);
    if (in.bad())
        return false;
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

bool ParsePort(std::string_view text, std::uint16_t& port) {
    // At most five digits keeps the value below 100000, so the arithmetic cannot overflow. "00025"
    // is 25, while "0" and "65536" are refused.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

bool ReadSmtpSettings(std::string_view commandUser, std::string_view commandPassword, SmtpSettings& settings,
                      std::string& error, const EnvironmentLookup& lookup) {
    // Starting from the defaults means an unset variable cannot keep a value from an earlier call.
    // On failure, the fields filled so far stay set.
    settings = SmtpSettings{};
    std::string tls = Variable(lookup, "QUILLPOST_SMTP_TLS");
    if (!tls.empty() && !ParseTlsMode(tls, settings.tls)) {
        error = "Unknown QUILLPOST_SMTP_TLS value \"" + tls + "\" (auto, starttls, implicit or none).";
        return false;
    }
    std::string auth = Variable(lookup, "QUILLPOST_SMTP_AUTH");
    if (!auth.empty() && !ParseAuthMethod(auth, settings.auth)) {
        error = "Unknown QUILLPOST_SMTP_AUTH value \"" + auth + "\" (login, plain or auto).";
        return false;
    }
    settings.caFile = Variable(lookup, "QUILLPOST_SMTP_CAFILE");
    settings.from = Variable(lookup, "QUILLPOST_SMTP_FROM");
    if (settings.from.empty())
        settings.from = "quillpost@" + platform::HostName();

    settings.user = commandUser.empty() ? Variable(lookup, "QUILLPOST_SMTP_USER") : std::string(commandUser);
    settings.password = commandPassword;
    if (settings.password.empty())
        settings.password = Variable(lookup, "QUILLPOST_SMTP_PASSWORD");
    // The file is read only when neither the command line nor QUILLPOST_SMTP_PASSWORD gave a
    // password.
    if (settings.password.empty()) {
        std::string file = Variable(lookup, "QUILLPOST_SMTP_PASSWORD_FILE");
        if (!file.empty() && !ReadPasswordFile(file, settings.password)) {
            error = "Cannot read the password file \"" + file + "\" named by QUILLPOST_SMTP_PASSWORD_FILE.";
            return false;
        }
    }
    return true;
}

bool ParseSmtpServer(std::string_view text, SmtpTlsMode tls, SmtpServer& server) {
    std::string_view host = text;
    std::string_view port;
    // In the bracketed form, "[::1]:2525" gives host "::1" and port "2525". Anything after "]"
    // other than ":port" is refused.
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return false;
        host = text.substr(1, close - 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            port = rest.substr(1);
            if (port.empty())
                return false;
        }
    } else if (std::size_t colon = text.find(':');
               colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
        // One colon separates the port; more than one is a bare IPv6 address.
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty())
            return false;
    }
    // Rejects stray brackets and blanks that the split above leaves in the host, such as "a]" or
    // "host name".
    if (host.empty() || host.find_first_of("[] \t") != std::string_view::npos)
        return false;
    // The default port follows the TLS mode and is replaced only by a valid explicit port.
    // `server` is written only when parsing succeeds.
    SmtpServer parsed{std::string(host), static_cast<std::uint16_t>(tls == SmtpTlsMode::Implicit ? 465 : 25)};
    if (!port.empty() && !ParsePort(port, parsed.port))
        return false;
    server = parsed;
    return true;
}
