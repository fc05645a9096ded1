// The real pexwell, started in a temporary folder: what players send lands in the tree byte for byte,
// the registry handshake, single instance and the orderly stop.
#include <cstdio>

#include "tests/service/PexwellHarness.h"

using namespace pexwell_test;

namespace {

constexpr std::int32_t kJan05 = 1262686830;        // 2010-01-05 10:20:30 UTC
constexpr std::int32_t kJan06 = 1262736005;        // 2010-01-06 00:00:05 UTC
constexpr std::int32_t kOldest = -2147483647 - 1;  // 1901-12-13 20:45:52 UTC

// "[SECTION]" / "key=value" lines of an INI file as section -> key -> value.
std::map<std::string, std::map<std::string, long long>> ReadIni(const fs::path& path) {
    std::map<std::string, std::map<std::string, long long>> ini;
    std::stringstream in(ReadFileBytes(path));
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (auto eq = line.rfind('='); eq != std::string::npos) {
            ini[section][line.substr(0, eq)] = std::atoll(line.substr(eq + 1).c_str());
        }
    }
    return ini;
}

// "hh:mm:ss"
bool IsClock(const std::string& text) {
    return text.size() == 8 && text[2] == ':' && text[5] == ':' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
}

}  // namespace

class Pexwell : public PexwellFixture {};

TEST_F(Pexwell, UdpAndTcpMessagesLandByteForByte) {
    pid_t pid = StartReady("1000");
    EXPECT_EQ(Value("IsRunning"), 1u);
    EXPECT_EQ(Value("MessageMax"), 1000u);

    SendLoopbackDatagram(m_nUdpPort, "<134>Dec 13 10:00:00 host [P1] BILLING: a.mpg;15\n");
    SendLoopbackDatagram(m_nUdpPort, "[P1] abc");              // no line end: nothing is dropped
    SendLoopbackDatagram(m_nUdpPort, "[P1]no-blank-after\n");  // ignored
    Player player(m_nTcpPort);
    ASSERT_TRUE(player.Connected());
    std::string stream =
        Frame(0, TallyData(kJan05, "[P2] BILLING: b;x;30")) +
        Frame(0, TallyData(kJan06, "[P2] CONTENT UPDATE SIZE: upd.bin;2048")) +
        Frame(0, TallyData(kJan06, "[P2]no-blank")) +
        Frame(0, TallyData(kJan06, "[P3] " + std::string(300, 'z'))) +  // no zero in the field
        Frame(0, TallyData(kOldest, "[P4] old"));
    // Split mid-header and mid-packet: the service reassembles.
    ASSERT_TRUE(player.Send(stream.substr(0, 3)));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(player.Send(stream.substr(3, 400)));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(player.Send(stream.substr(403)));
    std::this_thread::sleep_for(300ms);
    // The day changes flushed the earlier days; the last day's line waits for the flush.
    EXPECT_TRUE(fs::exists(Home() / "log/1901 December 13/LAST_VISIT.TXT"));
    EXPECT_FALSE(fs::exists(Home() / "log/1901 December 13/P4.txt"));

    ASSERT_TRUE(RequestFlush());
    EXPECT_EQ(Value("IsRunning"), 1u);

    const std::string today = Today();
    std::string p1 = ReadFileBytes(Home() / "log" / today / "P1.txt");
    // Receipt times: "hh:mm:ss" at the start of each line.
    const std::string first = " 127.0.0.1 BILLING: a.mpg;15\r\n", second = " 127.0.0.1 abc\r\n";
    ASSERT_EQ(p1.size(), 8 + first.size() + 8 + second.size()) << p1;
    const std::string time1 = p1.substr(0, 8), time2 = p1.substr(8 + first.size(), 8);
    EXPECT_TRUE(IsClock(time1) && IsClock(time2)) << p1;
    EXPECT_EQ(p1, time1 + first + time2 + second);
    EXPECT_EQ(ReadFileBytes(Home() / "log" / today / "LAST_VISIT.TXT"), "[last_visit]\r\nP1=" + time2 + "\r\n");
    EXPECT_EQ(ReadFileBytes(Home() / "billing" / today / "P1.txt"), time1 + first);
    EXPECT_EQ(ReadFileBytes(Home() / "billing" / today / "SUMMARY.TXT"),
              "[COUNT]\r\na.mpg=1\r\n[SUMMARY]\r\na.mpg=15\r\n[P1]\r\na.mpg=15\r\n");

    // TCP: the packet's own time and day, nothing dropped from the end of the text.
    EXPECT_EQ(ReadFileBytes(Home() / "log/2010 January 05/P2.txt"), "10:20:30 127.0.0.1 BILLING: b;x;30\r\n");
    EXPECT_EQ(ReadFileBytes(Home() / "log/2010 January 05/LAST_VISIT.TXT"), "[last_visit]\r\nP2=10:20:30\r\n");
    EXPECT_EQ(ReadFileBytes(Home() / "billing/2010 January 05/P2.txt"), "10:20:30 127.0.0.1 BILLING: b;x;30\r\n");
    EXPECT_EQ(ReadFileBytes(Home() / "billing/2010 January 05/SUMMARY.TXT"),
              "[COUNT]\r\nb;x=1\r\n[SUMMARY]\r\nb;x=30\r\n[P2]\r\nb;x=30\r\n");
    EXPECT_EQ(ReadFileBytes(Home() / "log/2010 January 06/P2.txt"),
              "00:00:05 127.0.0.1 CONTENT UPDATE SIZE: upd.bin;2048\r\n");
    EXPECT_EQ(ReadFileBytes(Home() / "content_update/2010 January 06/P2.txt"),
              "00:00:05 127.0.0.1 CONTENT UPDATE SIZE: upd.bin;2048\r\n");
    EXPECT_EQ(ReadFileBytes(Home() / "content_update/2010 January 06/SUMMARY.TXT"),
              "[SUMMARY]\r\nupd.bin=2048\r\n[P2]\r\nupd.bin=2048\r\n");
    // A text field without its zero byte ends with the field: 256 bytes, "[P3] " and 251 letters.
    EXPECT_EQ(ReadFileBytes(Home() / "log/2010 January 06/P3.txt"),
              "00:00:05 127.0.0.1 " + std::string(251, 'z') + "\r\n");
    EXPECT_EQ(ReadFileBytes(Home() / "log/2010 January 06/LAST_VISIT.TXT"),
              "[last_visit]\r\nP2=00:00:05\r\nP3=00:00:05\r\n");
    EXPECT_EQ(ReadFileBytes(Home() / "log/1901 December 13/P4.txt"), "20:45:52 127.0.0.1 old\r\n");

    EXPECT_EQ(CountLines("log"), 6u);  // the two texts without a blank after "]" are not kept
    EXPECT_EQ(Stop(pid), 0);
    EXPECT_EQ(Value("IsRunning"), 0u);
}

TEST_F(Pexwell, FlushHandshakeAndMessageMaxAtRunTime) {
    SetValue("MessageMax", 0xFFFFFFFF);  // stored -1 found at start: no usable value, so 1
    pid_t pid = StartReady();
    EXPECT_NE(ReadFileBytes(Out(0)).find("Message buffer max count : using old setting or 1\n"), std::string::npos);
    EXPECT_EQ(Value("MessageMax"), 1u);

    SetValue("MessageMax", 3);  // in range: used as stored, not rewritten
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Value("MessageMax"), 3u);
    for (int i = 0; i < 2; ++i)
        SendLoopbackDatagram(m_nUdpPort, "[P1] line" + std::to_string(i) + "\n");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(CountLines("log"), 0u) << "two of three buffered";
    SendLoopbackDatagram(m_nUdpPort, "[P1] line2\n");
    EXPECT_TRUE(WaitFor([&] { return CountLines("log") == 3; }));

    SetValue("MessageMax", 0);
    EXPECT_TRUE(WaitFor([&] { return Value("MessageMax") == 1; }));
    SetValue("MessageMax", 0xFFFFFFFF);  // stored -1 at run time: 50000
    EXPECT_TRUE(WaitFor([&] { return Value("MessageMax") == 50000; }));
    SetValue("MessageMax", 70000);
    EXPECT_TRUE(WaitFor([&] { return Value("MessageMax") == 50000; }));
    std::this_thread::sleep_for(300ms);

    for (int i = 0; i < 5; ++i)
        SendLoopbackDatagram(m_nUdpPort, "[P2] later" + std::to_string(i) + "\n");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(CountLines("log"), 3u);
    ASSERT_TRUE(RequestFlush());
    EXPECT_EQ(Value("WriteFile"), 0u);
    EXPECT_EQ(Value("IsRunning"), 1u);
    EXPECT_EQ(CountLines("log"), 8u);
    // A second request is served the same way.
    SendLoopbackDatagram(m_nUdpPort, "[P2] last\n");
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(RequestFlush());
    EXPECT_EQ(CountLines("log"), 9u);
    EXPECT_EQ(Stop(pid), 0);
}

TEST_F(Pexwell, MessageMaxAtStartFromCommandLineAndRegistry) {
    struct Case {
        std::int64_t stored;  // -2: no value stored
        std::string argument;
        std::uint32_t expected;
        const char* line;
    } cases[] = {
        {-2, "", 1, "Message buffer max count : using old setting or 1\n"},
        {123, "", 123, "Message buffer max count : using old setting or 1\n"},
        {123, "-1", 123, "Message buffer max count : using old setting or 1\n"},
        {70000, "", 50000, nullptr},
        {123, "60000", 50000, "Message buffer max count : 60000\n"},
        {123, "0", 1, "Message buffer max count : 0\n"},
        {0, "", 1, nullptr},
    };
    int started = 0;
    for (const Case& c : cases) {
        fs::remove_all(KeyFolder());
        if (c.stored != -2)
            SetValue("MessageMax", static_cast<std::uint32_t>(c.stored));
        pid_t pid = StartReady(c.argument);
        EXPECT_EQ(Value("MessageMax"), c.expected) << c.stored << " " << c.argument;
        if (c.line) {
            EXPECT_NE(ReadFileBytes(Out(started)).find(c.line), std::string::npos) << ReadFileBytes(Out(started));
        }
        EXPECT_EQ(Stop(pid), 0);
        ++started;
    }
}

TEST_F(Pexwell, ConsoleLinesInTheirOrder) {
    pid_t pid = StartReady("250");
    std::string out = ReadFileBytes(Out(0));
    std::string expected = "TCP port number : " + std::to_string(m_nTcpPort) +
                           "\nMessage buffer max count : 250\n"
                           "Module \"Log\" is loaded.\nModule \"Billing\" is loaded.\n"
                           "Module \"Content Update Size\" is loaded.\nLocalHostName = ";
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    EXPECT_NE(out.find(" . LocalHostIP = 127.0.0.1 . \r\n"), std::string::npos);
    EXPECT_EQ(Stop(pid), 0);
    EXPECT_EQ(ReadFileBytes(Err(0)), "");

    // A port out of range: the value as parsed, then the range lines, and the default port is used.
    pid = Start({"70000", "abc"});
    EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(Out(1)).find("Module") != std::string::npos; }));
    EXPECT_EQ(ReadFileBytes(Out(1)).substr(0, 130),
              std::string("TCP port number : 70000\nMessage buffer max count : 0\n"
                          "The value of port must be between 1 and 65535.\nTCP default port number : 35000\n"
                          "Module \"Log\" is loaded.\n")
                  .substr(0, 130));
    Stop(pid);
}

TEST_F(Pexwell, SecondInstanceRefusesToStart) {
    pid_t first = StartReady();
    pid_t second = Start({std::to_string(FreePort(SOCK_STREAM))});
    EXPECT_EQ(WaitForExit(second), 0);
    EXPECT_EQ(ReadFileBytes(Err(1)), "Another instance of pexwell is running.\n");
    EXPECT_EQ(ReadFileBytes(Out(1)), "");
    EXPECT_EQ(Value("IsRunning"), 1u) << "the refused instance leaves the running one's key alone";
    EXPECT_EQ(Stop(first), 0);
}

TEST_F(Pexwell, StopSignalLosesNothingAccepted) {
    for (int signal : {SIGTERM, SIGINT}) {
        fs::remove_all(Home());
        fs::create_directories(Home());
        pid_t pid = StartReady("50000");
        std::string udp = RunPlayersim("--udp --port " + std::to_string(m_nUdpPort) +
                                       " --players 30 --count 3000 --rate 20000 --report");
        std::string tcp = RunPlayersim("--tcp --port " + std::to_string(m_nTcpPort) +
                                       " --players 20 --count 2000 --rate 20000 --seed 7 --report");
        EXPECT_EQ(CountLines("log"), 0u) << "everything still buffered";
        EXPECT_EQ(Stop(pid, signal), 0) << signal;
        EXPECT_EQ(Value("IsRunning"), 0u);
        EXPECT_EQ(CountLines("log"), 5000u) << udp << tcp;

        // The sums playersim reports are the service's SUMMARY.TXT figures.
        std::map<std::string, long long> plays, duration, update;
        for (const std::string& report : {udp, tcp}) {
            std::stringstream lines(report);
            for (std::string line; std::getline(lines, line);) {
                char name[256];
                long long p = 0, d = 0, u = 0;
                if (std::sscanf(line.c_str(), "content %255s plays %lld duration %lld update size %lld", name,
                                &p, &d, &u) == 4) {
                    plays[name] += p;
                    duration[name] += d;
                    update[name] += u;
                }
            }
        }
        auto billing = ReadIni(Home() / "billing" / Today() / "SUMMARY.TXT");
        auto updates = ReadIni(Home() / "content_update" / Today() / "SUMMARY.TXT");
        ASSERT_FALSE(plays.empty());
        for (const auto& [name, count] : plays) {
            EXPECT_EQ(billing["COUNT"][name], count) << name;
            EXPECT_EQ(billing["SUMMARY"][name], duration[name]) << name;
            EXPECT_EQ(updates["SUMMARY"][name], update[name]) << name;
        }
        EXPECT_EQ(CountLines("billing"),
                  static_cast<std::size_t>(
                      std::accumulate(plays.begin(), plays.end(), 0LL,
                                      [](long long sum, const auto& entry) { return sum + entry.second; })));
    }
}

// With every message written out on its own the writers fall behind the intake, so the batches handed to
// them pile up and are used again as soon as the writers are done with them: nothing may be lost,
// doubled or reordered on the way, up to the stop.
TEST_F(Pexwell, UdpFloodLandsInOrderWhileTheWritersLag) {
    pid_t pid = StartReady("1");
    constexpr int kPerPlayer = 1500;
    for (int i = 0; i < kPerPlayer; ++i) {
        for (const char* player : {"P1", "P2"})
            SendLoopbackDatagram(m_nUdpPort, std::string("[") + player + "] seq " + std::to_string(i) + "\n");
        if (i % 100 == 99)
            std::this_thread::sleep_for(10ms);  // within any receive buffer the system grants
    }
    EXPECT_EQ(Stop(pid), 0);
    for (const char* player : {"P1", "P2"}) {
        std::stringstream lines(ReadFileBytes(Home() / "log" / Today() / (std::string(player) + ".txt")));
        int expected = 0;
        for (std::string line; std::getline(lines, line); ++expected) {
            if (line.size() < 8 || line.substr(8) != " 127.0.0.1 seq " + std::to_string(expected) + "\r") {
                ADD_FAILURE() << player << " line " << expected << ": " << line;
                break;
            }
        }
        EXPECT_EQ(expected, kPerPlayer) << player;
    }
}

TEST_F(Pexwell, ThroughputLineAndKeepAliveEveryThirtySeconds) {
    pid_t pid = StartReady("1");
    Player player(m_nTcpPort);
    ASSERT_TRUE(player.Connected());
    ASSERT_TRUE(player.Send(Frame(0, TallyData(kJan05, "[K1] hello"))));
    for (int i = 0; i < 4; ++i)
        SendLoopbackDatagram(m_nUdpPort, "[K2] hi\n");
    // Within 30 s: one keep-alive packet, a user packet of one byte of value 1.
    std::string keepAlive = player.Receive(9, 40000ms);
    EXPECT_EQ(keepAlive, Frame(0, std::string(1, '\x01')));
    // "[yyyy/mm/dd hh:mm:ss] Ave = %.2f per second, Msg count = %d, Elapsed time = %.2f\n"
    std::string out = ReadFileBytes(Out(0));
    auto at = out.find("] Ave = ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_GE(at, 20u);
    std::string stamp = out.substr(at - 20, 21);
    EXPECT_TRUE(stamp[0] == '[' && stamp[5] == '/' && stamp[8] == '/' && IsClock(stamp.substr(12, 8)))
        << stamp;
    double average = 0, elapsed = 0;
    int count = 0;
    char end = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "] Ave = %lf per second, Msg count = %d, Elapsed time = %lf%c",
                          &average, &count, &elapsed, &end),
              4)
        << out;
    EXPECT_EQ(count, 5);
    EXPECT_EQ(end, '\n');
    EXPECT_GE(elapsed, 30.0);
    EXPECT_LT(elapsed, 32.0);
    EXPECT_NEAR(average, 5.0 / elapsed, 0.01);
    EXPECT_EQ(Stop(pid), 0);
}

TEST_F(Pexwell, PortsInUse) {
    // UDP port taken: the UDP intake reports it in a message box and ends; the TCP side goes on.
    int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_nUdpPort);
    ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    pid_t pid = Start({std::to_string(m_nTcpPort), "1"});
    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(Err(0)) == "Error initial socket.\n"; })) << ReadFileBytes(Err(0));
    ASSERT_TRUE(
        WaitFor([&] { return ReadFileBytes(Out(0)).find("Pexwell(TCP) is ready to go.\n") != std::string::npos; }));
    EXPECT_EQ(ReadFileBytes(Out(0)).find("Pexwell(UDP)"), std::string::npos);
    Player player(m_nTcpPort);
    ASSERT_TRUE(player.Send(Frame(0, TallyData(kJan05, "[T1] still here"))));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(Home() / "log/2010 January 05/T1.txt"); }));
    EXPECT_EQ(Stop(pid), 0);
    ::close(udp);

    // TCP port taken: the listener cannot open; the service ends at once with exit code 0.
    int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // the first run's port is in TIME_WAIT
    address.sin_port = htons(m_nTcpPort);
    ASSERT_EQ(::bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(tcp, 1), 0);
    fs::remove_all(KeyFolder());
    pid = Start({std::to_string(m_nTcpPort)});
    EXPECT_EQ(WaitForExit(pid), 0);
    EXPECT_EQ(ReadFileBytes(Out(1)).find("is ready to go"), std::string::npos);
    EXPECT_NE(Value("IsRunning"), 1u);
    ::close(tcp);
}
