// The real pexwell as an attacker or an unlucky operator would try it: crowds of silent clients, forged
// lines, planted links, oversized headers, a removed registry key, a second service on one tree, a stop
// under load, floods of names and dates.
#include <sys/file.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "tests/service/PexwellHarness.h"

using namespace pexwell_test;

namespace {

constexpr std::int32_t kJan05 = 1262686830;  // 2010-01-05 10:20:30 UTC

/// Sends one datagram to `address`:`port` (an address of the loopback range).
void SendDatagramTo(const char* address, std::uint16_t port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

/// Resident memory of the process in KiB (VmRSS), 0 if unreadable.
long ResidentKiB(pid_t pid) {
    std::stringstream status(ReadFileBytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

std::string Header(std::uint32_t flag, std::uint32_t size) {
    std::string bytes;
    PutLe32(bytes, flag);
    PutLe32(bytes, size);
    return bytes;
}

}  // namespace

class PexwellHardening : public PexwellFixture {};

// At the cap of 5,000 connections newcomers wait; the trace says so, but once a minute, not every second.
TEST_F(PexwellHardening, ConnectionLimitIsTracedOncePerMinute) {
    std::ofstream(Home() / "Debug.ini") << "[Trace]\r\nEnabled=1\r\nFile=trace.log\r\n";
    pid_t pid = StartReady("50000");
    // Players that each sent a whole packet: they hold their places for good (silent clients would be
    // timed out meanwhile on a slow build).
    std::vector<std::unique_ptr<Player>> crowd;
    for (int i = 0; i < 5010; ++i) {
        crowd.push_back(std::make_unique<Player>(m_nTcpPort));
        crowd.back()->Send(Frame(0, TallyData(kJan05, "[C" + std::to_string(i) + "] here")));
    }
    auto limitLines = [&] {
        std::string trace = ReadFileBytes(Home() / "trace.log");
        std::size_t count = 0;
        for (std::size_t at = trace.find("connection limit reached"); at != std::string::npos;
             at = trace.find("connection limit reached", at + 1))
            ++count;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return limitLines() >= 1; }, 20000ms));
    std::this_thread::sleep_for(4000ms);  // four more time-out checks at the cap
    EXPECT_EQ(limitLines(), 1u);
    EXPECT_EQ(Stop(pid), 0);
}

// Clients that connect and say nothing, or stop inside a packet, neither lock players out nor keep their
// places longer than the time-out; a player that sent whole packets stays connected while idle.
TEST_F(PexwellHardening, SilentAndHalfSentClientsNeverLockPlayersOut) {
    pid_t pid = StartReady("1");
    Player idle(m_nTcpPort);
    ASSERT_TRUE(idle.Send(Frame(0, TallyData(kJan05, "[IDLE] first"))));
    ASSERT_TRUE(WaitFor([&] { return CountLines("log") == 1; }));

    std::vector<std::unique_ptr<Player>> silent, halfSent;
    for (int i = 0; i < 150; ++i)
        silent.push_back(std::make_unique<Player>(m_nTcpPort));
    const std::string half = Frame(0, TallyData(kJan05, "[HALF] never whole")).substr(0, 100);
    for (int i = 0; i < 120; ++i) {
        halfSent.push_back(std::make_unique<Player>(m_nTcpPort));
        ASSERT_TRUE(halfSent.back()->Send(half));
    }
    std::this_thread::sleep_for(1500ms);  // the accepts posted so far are all taken by now

    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < 30; ++i) {
        players.push_back(std::make_unique<Player>(m_nTcpPort));
        ASSERT_TRUE(players.back()->Send(Frame(0, TallyData(kJan05, "[P" + std::to_string(i) + "] hello"))));
    }
    EXPECT_TRUE(WaitFor([&] { return CountLines("log") == 31; }, 10000ms)) << CountLines("log");

    // 30 s after they came, the silent and the half-sent clients are closed; the idle player is not.
    EXPECT_TRUE(silent.front()->ClosedByService(40000ms));
    EXPECT_TRUE(silent.back()->ClosedByService(5000ms));
    EXPECT_TRUE(halfSent.front()->ClosedByService(5000ms));
    EXPECT_TRUE(halfSent.back()->ClosedByService(5000ms));
    ASSERT_TRUE(idle.Send(Frame(0, TallyData(kJan05, "[IDLE] second"))));
    EXPECT_TRUE(WaitFor([&] { return CountLines("log") == 32; }));
    for (const std::string& file : Files(Home()))
        EXPECT_EQ(file.find("HALF"), std::string::npos) << file;
    EXPECT_EQ(Stop(pid), 0);
}

// A message is one line in the player's files, and no message reaches into the summary's structure.
TEST_F(PexwellHardening, RemoteTextCannotForgeLinesOrSummaries) {
    pid_t pid = StartReady("1");
    const std::vector<std::string> datagrams = {
        "[P1] BILLING: spot1.mpg;15",  // no line end, as a syslog client sends it
        "[P1] STATUS: ok\r\n12:00:00 6.6.6.6 BILLING: forged.mpg;999\n",
        "[P2] BILLING: a=b;5\n",
        "[P2] BILLING: [COUNT];5\n",
        "[P2] BILLING: x]y;5\n",
        "[P2] CONTENT UPDATE SIZE: [evil];7\n",
        "[P4] BILLING: b.mpg;7\r\n",
        "[P4] BILLING: c.mpg;8\r",
        "[COUNT] BILLING: spot1.mpg;500\n",
        "[count] BILLING: spot1.mpg;500\n",
        "[Summary] BILLING: spot1.mpg;500\n",
        "[] BILLING: spot1.mpg;500\n",
        "[LAST] done\n",
    };
    for (const std::string& text : datagrams)
        SendLoopbackDatagram(m_nUdpPort, text);
    const fs::path log = Home() / "log" / Today();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(log / "LAST.txt"); }));
    ASSERT_TRUE(RequestFlush());

    auto bodies = [](const fs::path& file) {
        std::vector<std::string> lines;
        std::stringstream in(ReadFileBytes(file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(std::min<std::size_t>(line.size(), 19)));  // after time and address
        return lines;
    };
    EXPECT_EQ(bodies(log / "P1.txt"),
              (std::vector<std::string>{"BILLING: spot1.mpg;15\r",
                                        "STATUS: ok  12:00:00 6.6.6.6 BILLING: forged.mpg;999\r"}));
    const fs::path billing = Home() / "billing" / Today();
    EXPECT_EQ(bodies(billing / "P2.txt"),
              (std::vector<std::string>{"BILLING: a=b;5\r", "BILLING: [COUNT];5\r", "BILLING: x]y;5\r"}));
    EXPECT_EQ(bodies(billing / "P4.txt"), (std::vector<std::string>{"BILLING: b.mpg;7\r", "BILLING: c.mpg;8\r"}));
    EXPECT_EQ(ReadFileBytes(billing / "SUMMARY.TXT"),
              "[COUNT]\r\nspot1.mpg=1\r\nb.mpg=1\r\nc.mpg=1\r\n"
              "[SUMMARY]\r\nspot1.mpg=15\r\nb.mpg=7\r\nc.mpg=8\r\n"
              "[P1]\r\nspot1.mpg=15\r\n[P4]\r\nb.mpg=7\r\nc.mpg=8\r\n");
    const fs::path updates = Home() / "content_update" / Today();
    EXPECT_EQ(bodies(updates / "P2.txt"), (std::vector<std::string>{"CONTENT UPDATE SIZE: [evil];7\r"}));
    EXPECT_FALSE(fs::exists(updates / "SUMMARY.TXT") && ReadFileBytes(updates / "SUMMARY.TXT").find("evil") !=
                                                            std::string::npos);
    for (const std::string& file : Files(Home())) {
        std::string name = fs::path(file).filename().string();
        EXPECT_TRUE(name != "COUNT.txt" && name != "count.txt" && name != "Summary.txt" && name != ".txt")
            << file;
    }
    EXPECT_EQ(Stop(pid), 0);
}

// Links planted in the tree neither send network text to other files nor bring other files in.
TEST_F(PexwellHardening, SymbolicLinksInTheTreeAreNotFollowed) {
    const fs::path outside = m_Root / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "victim.txt") << "VICTIM\n";
    std::ofstream(outside / "secret.txt") << "[COUNT]\r\nstolen=1\r\n";
    const fs::path log = Home() / "log" / Today();
    const fs::path billing = Home() / "billing" / Today();
    fs::create_directories(log);
    fs::create_directories(billing);
    fs::create_directories(Home() / "content_update");
    fs::create_symlink(outside / "victim.txt", log / "P1.txt");
    fs::create_symlink(outside / "secret.txt", log / "LAST_VISIT.TXT");
    fs::create_symlink(outside / "victim.txt", billing / "P1.txt");
    fs::create_symlink(outside / "secret.txt", billing / "SUMMARY.TXT");
    fs::create_directory_symlink(outside, Home() / "content_update" / Today());

    pid_t pid = StartReady("1");
    SendLoopbackDatagram(m_nUdpPort, "[P1] BILLING: a.mpg;5\n");
    SendLoopbackDatagram(m_nUdpPort, "[P1] CONTENT UPDATE SIZE: u.bin;9\n");
    SendLoopbackDatagram(m_nUdpPort, "[P2] BILLING: a.mpg;6\n");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(billing / "P2.txt"); }));
    ASSERT_TRUE(RequestFlush());
    EXPECT_EQ(Stop(pid), 0);

    EXPECT_EQ(ReadFileBytes(outside / "victim.txt"), "VICTIM\n");
    EXPECT_EQ(ReadFileBytes(outside / "secret.txt"), "[COUNT]\r\nstolen=1\r\n");
    EXPECT_EQ(Files(outside), (std::vector<std::string>{"secret.txt", "victim.txt"}));
    // The summaries are the service's own again, without the foreign content.
    EXPECT_FALSE(fs::is_symlink(billing / "SUMMARY.TXT"));
    EXPECT_EQ(ReadFileBytes(billing / "SUMMARY.TXT"),
              "[COUNT]\r\na.mpg=2\r\n[SUMMARY]\r\na.mpg=11\r\n[P1]\r\na.mpg=5\r\n[P2]\r\na.mpg=6\r\n");
    EXPECT_FALSE(fs::is_symlink(log / "LAST_VISIT.TXT"));
    EXPECT_EQ(ReadFileBytes(log / "LAST_VISIT.TXT").find("stolen"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(log / "P1.txt"));
    EXPECT_NE(ReadFileBytes(log / "P2.txt").find("BILLING: a.mpg;6"), std::string::npos);
}

// A header claiming nearly half a megabyte costs what really arrives, not what it claims.
TEST_F(PexwellHardening, ClaimedPacketSizesAreNotAllocatedUpFront) {
    pid_t pid = StartReady("1");
    std::this_thread::sleep_for(500ms);
    const long before = ResidentKiB(pid);
    std::vector<std::unique_ptr<Player>> clients;
    for (int i = 0; i < 300; ++i) {
        clients.push_back(std::make_unique<Player>(m_nTcpPort));
        ASSERT_TRUE(clients.back()->Send(Header(0, 0x7FFF7) + "abc"));
    }
    std::this_thread::sleep_for(3000ms);  // every client taken (the pool refills once a second)
    const long after = ResidentKiB(pid);
    ASSERT_GT(before, 0);
    // Zeroed up front, 300 such packets would take 150 MiB; what arrived is under 1 KiB each, and the
    // receive buffers of 300 connections take about 10 MiB.
    EXPECT_LT(after - before, 40 * 1024) << before << " KiB -> " << after << " KiB";
    EXPECT_EQ(Stop(pid), 0);
}

// Readers keep getting their flushes when the key's folder is removed, whatever the moment.
TEST_F(PexwellHardening, RemovedRegistryKeyIsMadeAgain) {
    pid_t pid = StartReady("50000");
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        SendLoopbackDatagram(m_nUdpPort, "[R" + std::to_string(round) + "] x\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 7));
        // The service may write into the folder while it goes: removed in part is as good.
        std::error_code ignored;
        fs::remove_all(round % 2 ? KeyFolder() : Registry() / "HKEY_LOCAL_MACHINE", ignored);
        ASSERT_TRUE(WaitFor([&] { return Value("IsRunning") == 1; }, 5000ms));
        ASSERT_TRUE(RequestFlush());
        EXPECT_EQ(CountLines("log"), static_cast<std::size_t>(round + 1));
    }
    EXPECT_EQ(Stop(pid), 0);
}

// The lock lives in the home folder: another runtime folder does not make a second service on the same
// tree, a lock file held in the runtime folder keeps nobody out, and a home that cannot be locked is an
// error exit (so that a supervisor tries again).
TEST_F(PexwellHardening, OneServicePerHomeFolder) {
    int held = ::open((Runtime() / "Vex_Pexwell.lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    pid_t first = StartReady();

    fs::create_directories(m_Root / "run2");
    m_ExtraEnv["XDG_RUNTIME_DIR"] = (m_Root / "run2").string();
    pid_t second = Start({std::to_string(FreePort(SOCK_STREAM))});
    EXPECT_EQ(WaitForExit(second), 0);
    EXPECT_EQ(ReadFileBytes(Err(1)), "Another instance of pexwell is running.\n");
    EXPECT_EQ(Stop(first), 0);
    ::close(held);

    m_ExtraEnv["PEXWELL_HOME"] = (m_Root / "no-such-home").string();
    pid_t homeless = Start({std::to_string(m_nTcpPort)});
    EXPECT_EQ(WaitForExit(homeless), 1);
    EXPECT_NE(ReadFileBytes(Err(2)).find("cannot lock the home folder"), std::string::npos) << ReadFileBytes(Err(2));
}

// A stop keeps every message the players' connections deliver until they are quiet: under full load, what
// the system still held in the connections' buffers, and a packet whose second half comes just after the
// signal.
TEST_F(PexwellHardening, StopReadsConnectionsUntilQuiet) {
    pid_t pid = StartReady("50000");
    RunPlayersim("--tcp --port " + std::to_string(m_nTcpPort) + " --players 300 --count 30000 --rate 0");
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < 400; ++i) {
        players.push_back(std::make_unique<Player>(m_nTcpPort));
        ASSERT_TRUE(players.back()->Send(Frame(0, TallyData(kJan05, "[LATE] hello"))));
    }
    std::this_thread::sleep_for(1500ms);  // all of them established
    std::string burst;
    for (int i = 0; i < 100; ++i)
        burst += Frame(0, TallyData(kJan05, "[LATE] packet " + std::to_string(i)));
    for (auto& player : players)
        ASSERT_TRUE(player->Send(burst));
    const std::string split = Frame(0, TallyData(kJan05, "[SPLIT] in two halves"));
    ASSERT_TRUE(players.front()->Send(split.substr(0, 100)));
    ::kill(pid, SIGTERM);
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(players.front()->Send(split.substr(100)));
    EXPECT_EQ(Stop(pid), 0);
    EXPECT_EQ(CountLines("log"), 30000u + 400 * 101 + 1);
}

// Names and dates from the network are bounded: a day takes at most the set number of players (those
// with files that day count, also after a restart), and a packet dated more than a day ahead is refused.
TEST_F(PexwellHardening, PlayersPerDayAndFuturePacketTimesAreBounded) {
    const fs::path log = Home() / "log" / Today();
    fs::create_directories(log);
    std::ofstream(log / "OLD1.txt") << "";
    std::ofstream(log / "OLD2.txt") << "";
    std::ofstream(log / "LAST_VISIT.TXT") << "";
    m_ExtraEnv["PEXWELL_MAX_PLAYERS_PER_DAY"] = "5";
    pid_t pid = StartReady("1");
    for (const char* player : {"OLD1", "N1", "N2", "N3", "N4", "N5", "N1"})
        SendLoopbackDatagram(m_nUdpPort, std::string("[") + player + "] x\n");

    const auto now = static_cast<std::int32_t>(std::time(nullptr));
    Player player(m_nTcpPort);
    ASSERT_TRUE(player.Send(Frame(0, TallyData(now + 2 * 86400, "[AHEAD] refused"))));
    ASSERT_TRUE(player.Send(Frame(0, TallyData(now + 3600, "[N1] an hour ahead"))));
    ASSERT_TRUE(player.Send(Frame(0, TallyData(kJan05, "[OLDDAY] cached play"))));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Home() / "log/2010 January 05/OLDDAY.txt"); }));
    ASSERT_TRUE(RequestFlush());
    EXPECT_EQ(Stop(pid), 0);

    std::vector<std::string> files;
    for (const std::string& file : Files(Home() / "log"))
        if (fs::path(file).filename() != "LAST_VISIT.TXT")
            files.push_back(file);
    const std::string today = Today() + "/";
    std::vector<std::string> expected = {today + "N1.txt", today + "N2.txt", today + "N3.txt",
                                         today + "OLD1.txt", today + "OLD2.txt", "2010 January 05/OLDDAY.txt"};
    std::sort(expected.begin(), expected.end());
    if (std::time(nullptr) / 86400 != (std::time(nullptr) + 3600) / 86400)
        GTEST_SKIP() << "an hour ahead is tomorrow now";
    EXPECT_EQ(files, expected);
    std::string n1 = ReadFileBytes(log / "N1.txt");
    EXPECT_EQ(std::count(n1.begin(), n1.end(), '\n'), 3) << n1;
}

// With a listen address set, datagrams to other local addresses are not taken.
TEST_F(PexwellHardening, UdpListensOnTheConfiguredAddressOnly) {
    pid_t pid = StartReady("1");
    SendDatagramTo("127.0.0.2", m_nUdpPort, "[ELSEWHERE] x\n");
    SendDatagramTo("127.0.0.1", m_nUdpPort, "[HERE] x\n");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Home() / "log" / Today() / "HERE.txt"); }));
    ASSERT_TRUE(RequestFlush());
    EXPECT_FALSE(fs::exists(Home() / "log" / Today() / "ELSEWHERE.txt"));
    EXPECT_EQ(Stop(pid), 0);
}

TEST_F(PexwellHardening, HelpAndVersionPrintAndExit) {
    for (const char* option : {"--help", "--version"}) {
        pid_t pid = Start({option});
        EXPECT_EQ(WaitForExit(pid), 0) << option;
        std::string out = ReadFileBytes(Out(m_nStarts - 1));
        EXPECT_EQ(out.find("TCP port number"), std::string::npos) << option;
        EXPECT_NE(out.find(std::string(option) == "--help" ? "Usage: pexwell [TCP-PORT [MESSAGE-MAX]]" : "pexwell "),
                  std::string::npos)
            << out;
    }
    EXPECT_FALSE(fs::exists(Home() / "Vex_Pexwell.lock")) << "nothing started";
}
