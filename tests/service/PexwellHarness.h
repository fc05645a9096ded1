// Internal (tests): starts the real pexwell in a temporary folder and talks to it as players and readers do.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Registry.h"
#include "tests/support/TestFolder.h"
#include "tests/support/LoopbackPeer.h"

extern char** environ;

namespace pexwell_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadFileBytes;
using test_support::SendLoopbackDatagram;

/// A port that was free a moment ago (bound to port 0 on 127.0.0.1, then released).
inline std::uint16_t FreePort(int type) {
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline void PutLe32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// A framed packet: header (flag, data size) and the data.
inline std::string Frame(std::uint32_t flag, const std::string& data) {
    std::string out;
    PutLe32(out, flag);
    PutLe32(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

/// The 276 data bytes of a player's packet: identifying string, reserved, time, 256-byte text field.
inline std::string TallyData(std::int32_t time, const std::string& text,
                             const std::string& marker = "tallymarker") {
    std::string data = marker;
    data.resize(12, '\0');
    PutLe32(data, 0);
    PutLe32(data, static_cast<std::uint32_t>(time));
    std::string field = text;
    field.resize(256, '\0');
    return data + field.substr(0, 256);
}

/// A player's TCP connection to the service.
class Player {
  public:
    explicit Player(std::uint16_t port) {
        m_nFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = ::connect(m_nFd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Player() { ::close(m_nFd); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool Connected() const { return m_bConnected; }
    bool Send(const std::string& bytes) {
        return ::send(m_nFd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    /// True when the service closed the connection within `timeout` (reads and drops anything else).
    bool ClosedByService(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[256];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{m_nFd, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0)
                continue;
            ssize_t n = ::recv(m_nFd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
        }
        return false;
    }
    /// Bytes the service sent within `timeout`, at most `wanted`.
    std::string Receive(std::size_t wanted, std::chrono::milliseconds timeout) {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < wanted && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{m_nFd, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0)
                continue;
            char buffer[256];
            ssize_t n = ::recv(m_nFd, buffer, std::min(sizeof buffer, wanted - got.size()), 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

  private:
    int m_nFd = -1;
    bool m_bConnected = false;
};

/// A temporary folder with the service's home, registry root and runtime folder, and a running pexwell.
class PexwellFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Root = test_support::FreshTestFolder("pexwell");
        fs::create_directories(Home());
        fs::create_directories(Registry());
        fs::create_directories(Runtime());
        m_nTcpPort = FreePort(SOCK_STREAM);
        m_nUdpPort = FreePort(SOCK_DGRAM);
        // The test reads and writes the key as a reader does, through the same layer.
        ::setenv("NORVALE_REGISTRY_ROOT", Registry().c_str(), 1);
    }
    void TearDown() override {
        for (pid_t pid : m_Started) {
            if (pid <= 0)
                continue;  // never a process group or every process
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::unsetenv("NORVALE_REGISTRY_ROOT");
        fs::remove_all(m_Root);
    }

    fs::path Home() const { return m_Root / "home"; }
    fs::path Registry() const { return m_Root / "registry"; }
    fs::path Runtime() const { return m_Root / "run"; }
    fs::path KeyFolder() const { return Registry() / "HKEY_LOCAL_MACHINE/SOFTWARE/Norvale/Pexwell/Event"; }
    fs::path Out(int n) const { return m_Root / ("stdout-" + std::to_string(n)); }
    fs::path Err(int n) const { return m_Root / ("stderr-" + std::to_string(n)); }

    /// Starts pexwell with `args` (TCP port first). Returns its pid; its output goes to Out(n)/Err(n), n
    /// counting the starts from 0.
    pid_t Start(std::vector<std::string> args) {
        int n = m_nStarts++;
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            auto eq = entry.find('=');
            if (eq != std::string::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        env["PEXWELL_HOME"] = Home().string();
        env["NORVALE_REGISTRY_ROOT"] = Registry().string();
        env["PEXWELL_LISTEN_ADDRESS"] = "127.0.0.1";
        env["PEXWELL_UDP_PORT"] = std::to_string(m_nUdpPort);
        env["XDG_RUNTIME_DIR"] = Runtime().string();
        env["TZ"] = "UTC";
        for (const auto& [key, value] : m_ExtraEnv)
            env[key] = value;
        std::vector<std::string> entries;
        for (const auto& [key, value] : env)
            entries.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::string program = std::string(NORVALE_BIN_DIR) + "/pexwell";
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, Out(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, Err(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, m_Root.c_str());
        pid_t pid = -1;
        int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0) << program;
        if (error != 0 || pid <= 0)
            return 0;
        m_Started.push_back(pid);
        return pid;
    }

    /// Starts pexwell on the fixture's ports and waits until both intakes are ready.
    pid_t StartReady(const std::string& messageMax = "") {
        std::vector<std::string> args{std::to_string(m_nTcpPort)};
        if (!messageMax.empty())
            args.push_back(messageMax);
        int n = m_nStarts;
        pid_t pid = Start(args);
        bool ready = WaitFor([&] {
            std::string out = ReadFileBytes(Out(n));
            return out.find("Pexwell(TCP) is ready to go.\n") != std::string::npos &&
                   out.find("Pexwell(UDP) is ready to go.\n") != std::string::npos;
        });
        EXPECT_TRUE(ready) << ReadFileBytes(Out(n)) << ReadFileBytes(Err(n));
        return pid;
    }

    /// Sends `signal` and returns the exit status (or -1 when it did not end normally within 20 s).
    int Stop(pid_t pid, int signal = SIGTERM) {
        if (pid <= 0)
            return -1;  // never a process group or every process
        ::kill(pid, signal);
        return WaitForExit(pid, 20000ms);
    }

    /// Waits up to `timeout` for `pid` to end by itself; its exit status, or -1 when it did not end
    /// normally in time.
    int WaitForExit(pid_t pid, std::chrono::milliseconds timeout = 15000ms) {
        int status = 0;
        if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout))
            return -1;
        m_Started.erase(std::find(m_Started.begin(), m_Started.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// Waits up to `timeout` for `done` to hold.
    template <typename Condition>
    static bool WaitFor(Condition done, std::chrono::milliseconds timeout = 15000ms) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    std::uint32_t Value(const char* name) {
        EXPECT_EQ(platform::RegistryRoot(), Registry().string());
        platform::RegistryKey key;
        std::uint32_t value = 0xDEADBEEF;
        if (key.Open(platform::kHiveLocalMachine, "SOFTWARE\\Norvale\\Pexwell\\Event"))
            key.ReadDword(name, value);
        return value;
    }
    void SetValue(const char* name, std::uint32_t value) {
        ASSERT_EQ(platform::RegistryRoot(), Registry().string());
        platform::RegistryKey key;
        ASSERT_TRUE(key.Create(platform::kHiveLocalMachine, "SOFTWARE\\Norvale\\Pexwell\\Event"));
        ASSERT_TRUE(key.WriteDword(name, value));
    }

    /// The reader's flush request: with IsRunning 1, write WriteFile = 1 and poll every 100 ms until the
    /// service has reset it. True when it did (the loop is longer than a reader's 20 polls, for slow builds).
    bool RequestFlush() {
        if (Value("IsRunning") != 1)
            return false;
        SetValue("WriteFile", 1);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(100ms);
            if (Value("WriteFile") == 0)
                return true;
        }
        return false;
    }

    /// Runs build/bin/playersim with `args` and returns its standard output.
    std::string RunPlayersim(const std::string& args) {
        std::string command = std::string(NORVALE_BIN_DIR) + "/playersim " + args;
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
                out.append(buffer, n);
            int status = ::pclose(pipe);
            EXPECT_EQ(status, 0) << command << "\n" << out;
        }
        return out;
    }

    /// Every file below `folder`, relative, sorted.
    static std::vector<std::string> Files(const fs::path& folder) {
        std::vector<std::string> files;
        if (!fs::exists(folder))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), folder).string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    /// Lines of every player file below `kind` (log, billing, content_update), LAST_VISIT and SUMMARY aside.
    std::size_t CountLines(const std::string& kind) {
        std::size_t lines = 0;
        for (const std::string& file : Files(Home() / kind)) {
            std::string name = fs::path(file).filename().string();
            if (name == "LAST_VISIT.TXT" || name == "SUMMARY.TXT")
                continue;
            std::string text = ReadFileBytes(Home() / kind / file);
            lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        }
        return lines;
    }

    fs::path m_Root;
    std::uint16_t m_nTcpPort = 0;
    std::uint16_t m_nUdpPort = 0;
    std::vector<pid_t> m_Started;  // not yet stopped
    int m_nStarts = 0;
    std::map<std::string, std::string> m_ExtraEnv;  // set for the next starts, over the defaults above
};

/// Today's day folder name in UTC, as the service names it.
inline std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    char text[64];
    std::snprintf(text, sizeof text, "%04d %s %02d", tm.tm_year + 1900, kMonths[tm.tm_mon], tm.tm_mday);
    return text;
}

}  // namespace pexwell_test
