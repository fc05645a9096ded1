// The quillpost program itself: its command line, its working folder and lock, and a whole run from
// player traffic through Pexwell to the mail a real SMTP server keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LocalTime.h"
#include "tests/mailer/MailerFixture.h"
#include "tests/mailer/smtp/SmtpTestKit.h"
#include "tests/service/PexwellHarness.h"
#include "tests/support/CommandOutput.h"

// This is the process environment, copied into each child's, so that variables the fixture sets
// reach quillpost.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using mailer_test::WriteText;
using test_support::ReadFileBytes;

/// A started quillpost: its pid, and its standard output and error in files.
struct Quillpost {
    // A pid of -1 marks a run with no child left to wait for or kill.
    pid_t pid = -1;
    fs::path out, err;

    /// The exit status, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
            return -1;
        // Clearing pid after a successful wait keeps the destructor from signalling a process that
        // has already been reaped.
        pid = -1;
        // A child ended by a signal, such as the SIGKILL some tests send, yields -1 rather than a
        // status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A child still running when the object goes, for instance after a failed assertion, is killed
    // and reaped, so no process outlives the test.
    ~Quillpost() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

/// Starts build/bin/quillpost in `cwd` with the environment plus `env` (strict exit statuses unless said).
void StartQuillpost(Quillpost& run, const fs::path& cwd, std::vector<std::string> args,
                    std::map<std::string, std::string> env = {}) {
    // The inherited environment becomes a map, so later settings replace earlier ones by name
    // instead of adding duplicate entries.
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // emplace keeps any value already inherited. The caller's env is applied afterwards and
    // overrides it, which is how a test asks for "legacy".
    all.emplace("QUILLPOST_EXIT_STATUS", "strict");
    for (const auto& [key, value] : env)
        all[key] = value;
    // entries owns the strings for the rest of the call, and envp holds pointers into them, so
    // entries must not grow once those pointers are taken.
    std::vector<std::string> entries;
    for (const auto& [key, value] : all)
        entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string program = std::string(NORVALE_BIN_DIR) + "/quillpost";
    // argv[0] is the program's full path, inserted ahead of the given arguments.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    run.out = cwd / "stdout.txt";
    run.err = cwd / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads nothing from standard input and writes to files in cwd. These are truncated
    // on each start, so an earlier run leaves no text behind.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child starts in cwd without the test process changing its own directory.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    ASSERT_EQ(::posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
}

/// A program folder with the project "Mall" over `serviceHome`, its players and contents, and a folder
/// to run in; the registry points into the test folder.
class QuillpostTest : public ::testing::Test {
  protected:
    // The registry root is set in the test's own environment, which StartQuillpost copies, so each
    // child looks up its registry inside the test folder.
    QuillpostTest() {
        fs::create_directories(m_cwd);
        ::setenv("NORVALE_REGISTRY_ROOT", (m_folder / "registry").c_str(), 1);
    }
    ~QuillpostTest() override {
        ::unsetenv("NORVALE_REGISTRY_ROOT");
        fs::remove_all(m_folder);
    }

    // Writes a one-project main profile that points log_rec_path at serviceHome with a 15-minute
    // status period. Also writes a client profile of players PLAYER0001 upward with "Floor 0" to
    // "Floor 4" descriptions, and a content profile with one section per file named after its
    // stem, so "spotA.mpg" gives [spotA].
    void WriteProject(const fs::path& serviceHome, int players, const std::vector<std::string>& contents) {
        WriteText(m_folder / "home/main_profile.ini",
                  "[main_profile]\r\nproject_count=1\r\n[Mall]\r\nlog_rec_path=" + serviceHome.string() +
                      "\r\nstatus_period=15\r\n");
        std::string client = "[summary]\r\ndescription1=Location\r\n";
        for (int i = 1; i <= players; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "PLAYER%04d", i);
            client += std::string("[") + name + "]\r\ndescription1=Floor " + std::to_string(i % 5) + "\r\n";
        }
        WriteText(m_folder / "home/project/Mall/client_profile.ini", client);
        std::string content = "[content_summary]\r\ndescription1=Campaign\r\n";
        for (const std::string& file : contents)
            content += "[" + file.substr(0, file.find('.')) + "]\r\nname=" + file + "\r\nduration=0\r\n";
        WriteText(m_folder / "home/project/Mall/content_profile.ini", content);
    }

    /// Runs to the end; the exit status.
    int RunQuillpost(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        // emplace leaves any QUILL_HOME the caller passed; otherwise the child reads the profiles
        // written by WriteProject.
        env.emplace("QUILL_HOME", (m_folder / "home").string());
        Quillpost run;
        StartQuillpost(run, m_cwd, std::move(args), env);
        const int status = run.Wait();
        m_stdout = ReadFileBytes(run.out);
        m_stderr = ReadFileBytes(run.err);
        return status;
    }

    std::string RunLogText() const { return ReadFileBytes(m_cwd / "outputlog.txt"); }
    // Uses the same format as the dated output folder the program creates under -o, taken from the
    // test's own clock.
    static std::string DayStamp() { return platform::FormatLocalTime("%d %b %Y", std::time(nullptr)); }

    fs::path m_folder = test_support::FreshTestFolder("quillpost");
    fs::path m_cwd = m_folder / "run";
    std::string m_stdout, m_stderr;
};

// The refusal text printed for any command line the program will not run.
constexpr const char* kRefused = "Program stopped because invalid parameters. Please check manual.\n";

TEST_F(QuillpostTest, RefusedCommandLinesEndAtOnceAndLeaveNoWorkingFolder) {
    WriteProject(m_folder / "service", 1, {});
    // The refused command lines are: no arguments, -p without -l, a -d of zero or below, and -l
    // with -c but no project.
    const std::vector<std::vector<std::string>> refused = {
        {}, {"-p", "Mall"}, {"-p", "Mall", "-l", "-d", "0"}, {"-p", "Mall", "-l", "-d", "-3"}, {"-l", "-c"}};
    for (const auto& args : refused) {
        // Under the strict exit statuses set by StartQuillpost, a refusal ends with 2. Under
        // "legacy", the same empty command line ends with 0.
        EXPECT_EQ(RunQuillpost(args), 2) << m_stderr;
        EXPECT_NE(m_stdout.find(kRefused), std::string::npos) << m_stdout;
        // Checked after each refusal: a refused run leaves no quilltemp in the run folder.
        EXPECT_FALSE(fs::exists(m_cwd / "quilltemp"));
    }
    EXPECT_EQ(RunQuillpost({}, {{"QUILLPOST_EXIT_STATUS", "legacy"}}), 0);
    EXPECT_EQ(RunQuillpost({"--version"}), 0);
    EXPECT_EQ(m_stdout, "Quillpost 1.0\n");
    EXPECT_EQ(RunQuillpost({"--help"}), 0);
    EXPECT_EQ(m_stdout.rfind("Usage: quillpost", 0), 0u);
}

TEST_F(QuillpostTest, MissingDrawingPlatformEndsWithStatusOne) {
    WriteProject(m_folder / "service", 1, {});
    // QT_QPA_PLATFORM is the Qt variable that selects the platform plugin. Naming one that does
    // not exist makes start-up end with status 1 and leaves no quilltemp.
    EXPECT_EQ(RunQuillpost({"-p", "Mall", "-l"}, {{"QT_QPA_PLATFORM", "nosuchplatform"}}), 1);
    EXPECT_EQ(m_stderr.find("Fatal Error: MFC initialization failed\n") != std::string::npos, true)
        << m_stderr;
    EXPECT_FALSE(fs::exists(m_cwd / "quilltemp"));
}

TEST_F(QuillpostTest, StatusReportWithoutServerIsKeptInTheDatedOutputFolder) {
    WriteProject(m_folder / "service", 3, {});
    fs::create_directories(m_folder / "out");
    // Without -s and -m, the report is still made and kept, and the run ends with 0 after asking
    // for a server and recipient.
    EXPECT_EQ(RunQuillpost({"-p", "Mall", "-l", "-o", (m_folder / "out").string()}), 0) << m_stderr;
    EXPECT_EQ(m_stdout, "Generating player status report\nPlease enter SMTP server and recipient.\n");
    const std::string status = ReadFileBytes(m_folder / "out" / DayStamp() / "StatusReport.txt");
    EXPECT_EQ(status.rfind(
                  "Connection summary: \r\nNumber of players: 3\r\nNumber of disconnected players: 3\r\n", 0),
              0u)
        << status;
    // The run log opens with a line break, then a rule of 52 dashes between asterisks, then 17
    // blanks. A second rule comes right before the first progress line.
    const std::string rule = "*" + std::string(52, '-') + "*";
    EXPECT_EQ(RunLogText().rfind("\n" + rule + "\n" + std::string(17, ' '), 0), 0u) << RunLogText();
    EXPECT_NE(RunLogText().find(rule + "\n\nGenerating player status report\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_cwd / "quilltemp"));

    // An output folder that does not exist is reported; the run goes on.
    EXPECT_EQ(RunQuillpost({"-p", "Mall", "-l", "-o", (m_folder / "missing").string()}), 4);
    EXPECT_NE(m_stdout.find("Error occurred when creating folder"), std::string::npos) << m_stdout;
    EXPECT_NE(m_stdout.find("Please enter SMTP server and recipient."), std::string::npos);
}

TEST_F(QuillpostTest, SecondRunInTheSameDirectoryLeavesTheFirstOnesWorkAlone) {
    WriteProject(m_folder / "service", 1, {});
    WriteText(m_cwd / "quilltemp/report.zip", "the first run's archive");
    // Holding an exclusive, non-blocking flock on the run directory stands for another quillpost
    // already working there.
    const int held = ::open(m_cwd.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // The second run ends with 3 and reports this on the error stream and in the run log. It
    // leaves the first run's archive in quilltemp as it was.
    EXPECT_EQ(RunQuillpost({"-p", "Mall", "-l"}), 3);
    ::close(held);
    EXPECT_EQ(m_stderr.find("Quillpost is already running!\n") != std::string::npos, true) << m_stderr;
    EXPECT_EQ(RunLogText(), "Quillpost is already running!\n");
    EXPECT_EQ(ReadFileBytes(m_cwd / "quilltemp/report.zip"), "the first run's archive");
}

TEST_F(QuillpostTest, StaleOrForeignWorkingFolderIsReplacedNeverFollowed) {
    WriteProject(m_folder / "service", 1, {});
    WriteText(m_folder / "elsewhere/keep.txt", "keep");
    // Each setup leaves quilltemp as either a leftover folder, a link to a folder outside, or a
    // plain file. Each setup starts clean because the previous run removed quilltemp.
    const std::vector<std::pair<std::string, std::function<void()>>> setups = {
        {"stale folder", [&] { WriteText(m_cwd / "quilltemp/Report_files/old.html", "old"); }},
        {"link to a folder",
         [&] { fs::create_directory_symlink(m_folder / "elsewhere", m_cwd / "quilltemp"); }},
        {"plain file", [&] { WriteText(m_cwd / "quilltemp", "file"); }},
    };
    for (const auto& [name, setup] : setups) {
        setup();
        EXPECT_EQ(RunQuillpost({"-p", "Mall", "-l"}), 0) << name << m_stdout;
        // symlink_status looks at the entry itself, so a link left behind fails this check even
        // when its target exists.
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_cwd / "quilltemp"))) << name;
        // The link's target keeps its file, showing the run removed the link rather than what it
        // points to.
        EXPECT_EQ(ReadFileBytes(m_folder / "elsewhere/keep.txt"), "keep") << name;
    }
}

TEST_F(QuillpostTest, PasswordLeavesTheProcessListAndNeverReachesTheTraces) {
    WriteProject(m_folder / "service", 1, {});
    // A server that accepts the connection and never greets: the run waits while its command line is read.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free port, which getsockname reads back. The listener never
    // accepts, but connects complete through its backlog of 4.
    sockaddr_in address = test_support::LoopbackAddress(0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string server = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    Quillpost run;
    StartQuillpost(run, m_cwd,
                   {"-p", "Mall", "-l", "-s", server, "-m", "ops@example.com", "-u", "ops;s3cret"},
                   {{"QUILL_HOME", (m_folder / "home").string()}, {"QUILLPOST_SMTP_TLS", "none"}});
    std::string cmdline;
    // Polls the run log every 25 ms, for up to 400 tries (about 10 s), until the program starts to
    // connect. This way the command line is read while the run is held by the silent server.
    for (int i = 0; i < 400 && RunLogText().find("Start to connect") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // /proc/<pid>/cmdline shows the NUL-separated arguments as other processes see them.
    cmdline = ReadFileBytes("/proc/" + std::to_string(run.pid) + "/cmdline");
    ::kill(run.pid, SIGKILL);
    run.Wait();
    ::close(listener);
    EXPECT_NE(RunLogText().find("Start to connect"), std::string::npos);
    // The user and the separator stay, while the password after ";" is gone from the process's
    // arguments.
    EXPECT_NE(cmdline.find("ops;"), std::string::npos) << cmdline;
    EXPECT_EQ(cmdline.find("s3cret"), std::string::npos) << cmdline;
    for (const std::string& text : {ReadFileBytes(run.out), RunLogText()}) {
        EXPECT_EQ(text.find("s3cret"), std::string::npos);
        EXPECT_EQ(text.find("czNjcmV0"), std::string::npos);  // its Base64
    }
}

/// Pexwell fed by playersim, quillpost run against it and a real SMTP server: the mailed workbooks add
/// up to what playersim sent.
class QuillpostEndToEnd : public pexwell_test::PexwellFixture {};

// Two hundred players send 4000 plays of three contents over UDP to Pexwell. Quillpost then mails
// its report to a local SMTP server and keeps copies under the dated output folder.
TEST_F(QuillpostEndToEnd, MailedWorkbookTotalsEqualWhatThePlayersSent) {
    const fs::path folder = test_support::FreshTestFolder("quillpost-e2e");
    const fs::path home = folder / "home", cwd = folder / "run", out = folder / "out";
    fs::create_directories(cwd);
    fs::create_directories(out);
    const std::vector<std::string> contents = {"spotA.mpg", "spotB.mpg", "spotC.mpg"};
    WriteText(home / "main_profile.ini",
              "[main_profile]\r\nproject_count=1\r\n[Mall]\r\nlog_rec_path=" + Home().string() + "\r\n");
    std::string client = "[summary]\r\ndescription1=Location\r\n", content = "[content_summary]\r\n";
    for (int i = 1; i <= 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "PLAYER%04d", i);
        client += std::string("[") + name + "]\r\ndescription1=Floor " + std::to_string(i % 5) + "\r\n";
    }
    for (const std::string& file : contents)
        content += "[" + file.substr(0, 5) + "]\r\nname=" + file + "\r\nduration=0\r\n";
    WriteText(home / "project/Mall/client_profile.ini", client);
    WriteText(home / "project/Mall/content_profile.ini", content);

    StartReady();
    const std::string sent =
        RunPlayersim("--udp --port " + std::to_string(m_nUdpPort) +
                     " --players 200 --count 4000 --rate 20000 --contents spotA.mpg,spotB.mpg,"
                     "spotC.mpg --report");
    smtp_test::SmtpTestServer smtp(folder, {});

    Quillpost run;
    const auto start = std::chrono::steady_clock::now();
    StartQuillpost(run, cwd,
                   {"-p", "Mall", "-c", "-l", "-d", "1", "-s", "127.0.0.1:" + std::to_string(smtp.Port()),
                    "-m", "Operations <ops@example.com>", "-o", out.string()},
                   {{"QUILL_HOME", home.string()}, {"TZ", "UTC"}});
    const int status = run.Wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The elapsed time, SMTP handshake included, is printed but not checked.
    std::printf("quillpost -c -l -d 1 for 200 players, handshake included: %.3f s\n", seconds);
    const std::string console = ReadFileBytes(run.out);
    ASSERT_EQ(status, 0) << console << ReadFileBytes(run.err);
    EXPECT_NE(console.find("Sending message...\n"), std::string::npos) << console;
    // The console carries the SMTP dialogue, ending with the server's 250 after the data, then OK
    // and QUIT.
    EXPECT_NE(console.find("\n250 OK\nOK\nQUIT\n"), std::string::npos) << console;

    const fs::path dated = out / platform::FormatLocalTime("%d %b %Y", std::time(nullptr));
    // CheckMail compares each attachment in the stored mail with the file kept in the dated
    // folder.
    const std::string check =
        smtp_test::CheckMail(smtp.Mail(1), {"report.zip=" + (dated / "report.zip").string(),
                                            "StatusReport.txt=" + (dated / "StatusReport.txt").string()});
    EXPECT_NE(check.find("defects: 0"), std::string::npos) << check;
    EXPECT_NE(check.find("attachment report.zip: same"), std::string::npos) << check;
    EXPECT_NE(check.find("attachment StatusReport.txt: same"), std::string::npos) << check;
    // Two separate archive tools test the zip, and 7z must report no warning as well as success.
    const auto sevenZip =
        test_support::RunCommand("7z t -bd " + test_support::ShellQuote(dated / "report.zip"));
    EXPECT_NE(sevenZip.text.find("Everything is Ok"), std::string::npos) << sevenZip.text;
    EXPECT_EQ(sevenZip.text.find("WARNING"), std::string::npos) << sevenZip.text;
    EXPECT_EQ(test_support::RunCommand("unzip -tqq " + test_support::ShellQuote(dated / "report.zip")).status,
              0);

    // The expected text starts with the zip and report-page lines: 6 charts means a bar and a pie
    // for each of the 3 contents. One line per content from playersim's --report output follows.
    std::string expected = "zip ok\nreport page True, JPEG charts 6\n";  // a bar and a pie per content
    std::stringstream lines(sent);
    for (std::string line; std::getline(lines, line);) {
        char name[64];
        long long plays = 0, duration = 0, update = 0;
        // %63s stops one byte short of name, so the terminating NUL fits. Only lines whose four
        // fields all match are counted.
        if (std::sscanf(line.c_str(), "content %63s plays %lld duration %lld update size %lld", name, &plays,
                        &duration, &update) == 4)
            expected += "content " + std::string(name).substr(0, 5) + " plays " + std::to_string(plays) +
                        " duration " + std::to_string(duration) + "\n";
    }
    const auto totals =
        test_support::RunCommand("/usr/bin/python3 " NORVALE_SOURCE_DIR "/tests/mailer/workbook_totals.py " +
                                 test_support::ShellQuote(smtp.Mail(1)));
    EXPECT_EQ(totals.text, expected);
    // The folder is removed only if the test reaches this line; an earlier failed ASSERT leaves it
    // in place.
    fs::remove_all(folder);
}

}  // namespace
