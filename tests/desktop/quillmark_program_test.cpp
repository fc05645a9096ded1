// The real program on the offscreen platform: its profile store comes from QUILL_HOME, and a second start
// is refused while the first runs.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestFolder.h"

// The process environment is copied from environ to build each child's environment.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a fresh folder with home, config, data and run inside it. Every instance started
// is recorded so teardown can end it.
class QuillmarkProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Root = test_support::FreshTestFolder("quillmark-program");
        for (const char* folder : {"home", "config", "data", "run"})
            fs::create_directories(m_Root / folder);
        // The runtime folder gets owner-only permissions (0700), the mode expected of an XDG
        // runtime folder.
        fs::permissions(m_Root / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override {
        // Any instance still recorded is killed with SIGKILL and reaped, so no process outlives
        // the test folder it writes into.
        for (pid_t pid : m_Started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(m_Root);
    }

    /// Starts build/bin/quillmark with its store, settings, trash and lock below the test folder; its
    /// standard error goes to "<n>.err".
    pid_t Start(int n) {
        std::vector<std::string> entries;
        // rfind(prefix, 0) is a starts-with test. The caller's values for QUILL_HOME, XDG_* and
        // QT_QPA_PLATFORM are dropped so that only the test's own values below reach the child.
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("QUILL_HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0 &&
                entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
                entries.push_back(entry);
        }
        entries.push_back("QUILL_HOME=" + (m_Root / "home").string());
        entries.push_back("XDG_CONFIG_HOME=" + (m_Root / "config").string());
        entries.push_back("XDG_DATA_HOME=" + (m_Root / "data").string());
        entries.push_back("XDG_RUNTIME_DIR=" + (m_Root / "run").string());
        entries.push_back("QT_QPA_PLATFORM=offscreen");
        // envp points into the strings held by entries, which is not changed again before
        // posix_spawn reads it.
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = std::string(NORVALE_BIN_DIR) + "/quillmark";
        char* argv[] = {program.data(), nullptr};
        std::string err = Err(n);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input and output go to /dev/null. Standard error goes to "<n>.err" and is
        // truncated, so each start reads only its own output.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0) << program;
        // Only successful starts are recorded, so teardown never kills a pid that was not started.
        if (error == 0 && pid > 0)
            m_Started.push_back(pid);
        return error == 0 ? pid : -1;
    }

    /// The exit status of `pid` once it ended within `timeout`; -1 otherwise.
    int WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
        // Polls every 20 ms with WNOHANG. A reaped pid is removed from m_Started so teardown does
        // not kill or wait on it again. Ending by a signal also returns -1.
        for (auto deadline = std::chrono::steady_clock::now() + timeout;
             std::chrono::steady_clock::now() < deadline;) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(m_Started, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    // For example, Err(2) gives "<root>/2.err".
    std::string Err(int n) const { return (m_Root / (std::to_string(n) + ".err")).string(); }

    fs::path m_Root;
    std::vector<pid_t> m_Started;
};

// main_profile.ini names project "Demo" with no project folder on disk. The first instance must
// create Demo's two profile files under QUILL_HOME, and then a second start must be refused.
TEST_F(QuillmarkProgramTest, UsesQuillHomeAndRefusesASecondInstance) {
    std::ofstream(m_Root / "home" / "main_profile.ini", std::ios::binary)
        << "[main_profile]\r\nversion=0\r\n[Demo]\r\nlog_rec_path=/srv/demo\r\ncontent_expire=15\r\n";
    pid_t first = Start(1);
    ASSERT_GT(first, 0);
    // The project's folder was never made: start-up creates its empty profiles in QUILL_HOME.
    fs::path profiles = m_Root / "home" / "project" / "Demo";
    bool loaded = false;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         !loaded && std::chrono::steady_clock::now() < deadline;) {
        loaded = fs::exists(profiles / "client_profile.ini") && fs::exists(profiles / "content_profile.ini");
        std::this_thread::sleep_for(20ms);
    }
    // On a timeout, the first instance's standard error is printed to show why it did not start.
    ASSERT_TRUE(loaded) << test_support::ReadFileBytes(Err(1));

    pid_t second = Start(2);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second, 20s), 0);
    EXPECT_NE(test_support::ReadFileBytes(Err(2)).find("quillmark is running.\n"), std::string::npos)
        << test_support::ReadFileBytes(Err(2));
    // kill with signal 0 also succeeds for a zombie. WaitForExit's -1 after 100 ms confirms the
    // first instance has not exited.
    EXPECT_EQ(::kill(first, 0), 0) << "the first instance runs on";
    EXPECT_EQ(WaitForExit(first, 100ms), -1);
}
