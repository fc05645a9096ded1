// Internal: the SMTP tests' real parts: a loopback aiosmtpd server run by /usr/bin/python3, a test CA
// made per run with openssl, Python's email parser over the mails it keeps, and a trace recorder.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mailer/smtp/SmtpTrace.h"
#include "tests/support/TestFolder.h"

extern char** environ;

namespace smtp_test {

namespace fs = std::filesystem;

inline const std::string kPython = "/usr/bin/python3";
inline std::string KitScript(const char* name) {
    return std::string(NORVALE_SOURCE_DIR) + "/tests/mailer/smtp/" + name;
}

/// Starts `argv` with its standard output (and error) in `output`; returns the pid or -1.
inline pid_t Spawn(std::vector<std::string> argv, const fs::path& output) {
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int error = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

/// Runs `argv` to its end; its output (standard output and error) goes to `output`. The exit status.
inline int Run(const std::vector<std::string>& argv, const fs::path& outputFile, std::string& output) {
    pid_t pid = Spawn(argv, outputFile);
    int status = -1;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    output = test_support::ReadFileBytes(outputFile);
    return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Certificates made fresh for a run: a test CA and servers it signed for 127.0.0.1 and localhost, a
/// server it signed for another name only, and a server of a CA that nobody trusts.
struct TestCertificates {
    fs::path ca, cert, key, wrongNameCert, wrongNameKey, foreignCert, foreignKey;

    explicit TestCertificates(const fs::path& folder) {
        ca = folder / "ca.pem";
        cert = folder / "server.pem", key = folder / "server.key";
        wrongNameCert = folder / "other.pem", wrongNameKey = folder / "other.key";
        foreignCert = folder / "foreign.pem", foreignKey = folder / "foreign.key";
        const fs::path caKey = folder / "ca.key", foreignCa = folder / "foreign-ca.pem",
                       foreignCaKey = folder / "foreign-ca.key";
        MakeCa(folder, ca, caKey, "Quill Test CA");
        MakeCa(folder, foreignCa, foreignCaKey, "Stranger CA");
        MakeServer(folder, ca, caKey, cert, key, "subjectAltName=IP:127.0.0.1,DNS:localhost");
        MakeServer(folder, ca, caKey, wrongNameCert, wrongNameKey, "subjectAltName=DNS:mail.other.test");
        MakeServer(folder, foreignCa, foreignCaKey, foreignCert, foreignKey, "subjectAltName=IP:127.0.0.1");
    }

  private:
    static void Openssl(const fs::path& folder, std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/openssl");
        std::string output;
        ASSERT_EQ(Run(args, folder / "openssl.out", output), 0) << output;
    }
    static void MakeCa(const fs::path& folder, const fs::path& cert, const fs::path& key,
                       const std::string& name) {
        Openssl(folder, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=" + name});
    }
    static void MakeServer(const fs::path& folder, const fs::path& caCert, const fs::path& caKey,
                           const fs::path& cert, const fs::path& key, const std::string& altNames) {
        fs::path request = folder / "request.csr", extensions = folder / "ext.cnf";
        { std::ofstream(extensions) << altNames << "\n"; }
        Openssl(folder, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                         "-keyout", key, "-out", request, "-subj", "/CN=quill test server"});
        Openssl(folder, {"x509", "-req", "-in", request, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial",
                         "-out", cert, "-days", "2", "-extfile", extensions});
    }
};

/// The aiosmtpd server of smtp_server.py on a free loopback port; stopped (by its pid) when destroyed.
class SmtpTestServer {
  public:
    /// `args`: the script's options besides --out (--mode, --cert, --key, --user, --auth-plaintext, --size).
    SmtpTestServer(const fs::path& folder, std::vector<std::string> args) : m_out(folder / "mails") {
        fs::create_directories(m_out);
        args.insert(args.begin(), {kPython, KitScript("smtp_server.py"), "--out", m_out.string()});
        fs::path output = folder / "server.out";
        m_pid = Spawn(args, output);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_pid > 0 && m_port == 0 && std::chrono::steady_clock::now() < deadline) {
            std::string text = test_support::ReadFileBytes(output);
            if (text.find('\n') != std::string::npos) {
                m_port = static_cast<std::uint16_t>(std::stoi(text));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        EXPECT_NE(m_port, 0) << test_support::ReadFileBytes(output);
    }
    ~SmtpTestServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    std::uint16_t Port() const { return m_port; }
    /// The n-th kept mail (from 1) and its envelope as JSON.
    fs::path Mail(int n) const { return m_out / ("mail-" + std::to_string(n) + ".eml"); }
    std::string Envelope(int n) const {
        return test_support::ReadFileBytes(m_out / ("mail-" + std::to_string(n) + ".json"));
    }
    /// The AUTH mechanisms that reached the server, one a line.
    std::string AuthAttempts() const { return test_support::ReadFileBytes(m_out / "auth.log"); }

  private:
    fs::path m_out;
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

/// check_mail.py's report on a kept mail: defects, subject, addresses, parts, attachments compared.
inline std::string CheckMail(const fs::path& mail, const std::vector<std::string>& attachments = {}) {
    std::vector<std::string> args{kPython, KitScript("check_mail.py"), mail.string()};
    args.insert(args.end(), attachments.begin(), attachments.end());
    std::string output;
    EXPECT_EQ(Run(args, mail.string() + ".check", output), 0) << output;
    return output;
}

/// Records the trace lines; `All()` is what the console would show.
struct TraceRecorder {
    std::vector<std::string> lines;
    std::vector<bool> consoleOnly;

    SmtpTrace Sink() {
        return [this](std::string_view line, SmtpTraceTarget target) {
            lines.emplace_back(line);
            consoleOnly.push_back(target == SmtpTraceTarget::ConsoleOnly);
        };
    }
    std::string All() const {
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }
    bool Has(const std::string& line) const {
        for (const auto& candidate : lines) {
            if (candidate == line)
                return true;
        }
        return false;
    }
};

}  // namespace smtp_test
