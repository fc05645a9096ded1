// The real pexwell against malformed frames and hostile texts: the connection concerned is closed, nothing
// is written for it, other players go on, and nothing lands outside the home folder.
#include "tests/service/PexwellHarness.h"

using namespace pexwell_test;

namespace {

constexpr std::int32_t kJan05 = 1262686830;  // 2010-01-05 10:20:30 UTC

// Header with flag 0 and the 32-bit size 0xFFFFFFF8, followed by only 16 bytes; that size plus the
// 8 header bytes wraps to 0 in 32-bit arithmetic.
std::string HugeHeader() {
    std::string bytes;
    PutLe32(bytes, 0);
    PutLe32(bytes, 0xFFFFFFF8u);
    return bytes + std::string(16, 'y');
}

}  // namespace

class PexwellInput : public PexwellFixture {};

// Each malformed frame goes out on a fresh connection, which must be closed, while `good` keeps
// its connection and its file gets only its two lines.
TEST_F(PexwellInput, MalformedFramesCloseOnlyTheirConnection) {
    pid_t pid = StartReady("1");
    Player good(m_nTcpPort);
    ASSERT_TRUE(good.Send(Frame(0, TallyData(kJan05, "[GOOD] first"))));
    ASSERT_TRUE(WaitFor([&] { return CountLines("log") == 1; }));

    // `what` only labels failures; the two size cases sit one byte either side of the length of
    // TallyData's output.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"size 275", Frame(0, TallyData(kJan05, "[BAD1] x").substr(0, 275))},
        {"size 277", Frame(0, TallyData(kJan05, "[BAD2] x") + "!")},
        {"wrong identifying string", Frame(0, TallyData(kJan05, "[BAD3] x", "tallymarkex"))},
        {"marker without its zero byte", Frame(0, TallyData(kJan05, "[BAD4] x", "tallymarkerX"))},
        {"system flag sent by a peer", Frame(0x80020001, TallyData(kJan05, "[BAD5] x"))},
        {"other user flag", Frame(7, TallyData(kJan05, "[BAD6] x"))},
        {"packet of 0x80000 bytes", Frame(0, std::string(0x80000 - 8, 'x'))},
        {"data size near 2^32", HugeHeader()},
    };
    // 8 cases, each tried in two modes, make 16 bad connections.
    for (const Case& c : cases) {
        // After a good packet (an established connection) and as a new connection's first packet.
        for (bool established : {true, false}) {
            Player bad(m_nTcpPort);
            // Checked first, so that a failed connect is not taken for a close by the service.
            ASSERT_TRUE(bad.Connected());
            if (established) {
                ASSERT_TRUE(bad.Send(Frame(0, TallyData(kJan05, "[OKAY] before"))));
                // Gives the valid packet time to be taken on its own before the bad bytes follow;
                // each of these adds one OKAY line.
                std::this_thread::sleep_for(100ms);
            }
            // The result is left unchecked because the close under test can come while the bytes
            // are still going out, as with the 0x80000-byte case.
            bad.Send(c.bytes);
            EXPECT_TRUE(bad.ClosedByService(10000ms)) << c.what;
        }
    }
    ASSERT_TRUE(good.Send(Frame(0, TallyData(kJan05, "[GOOD] second"))));
    // 2 GOOD lines plus 8 OKAY lines, one per case from the established mode; no bad frame may add
    // a line.
    ASSERT_TRUE(WaitFor([&] { return CountLines("log") == 2 + 8; }));
    for (const std::string& file : Files(Home() / "log"))
        EXPECT_EQ(file.find("BAD"), std::string::npos) << file;
    // The packet time 10:20:30 and the loopback address prefix each text, which is kept after
    // "[GOOD] " and ended by "\r\n".
    EXPECT_EQ(ReadFileBytes(Home() / "log/2010 January 05/GOOD.txt"),
              "10:20:30 127.0.0.1 first\r\n10:20:30 127.0.0.1 second\r\n");
    EXPECT_EQ(Stop(pid), 0);
}

TEST_F(PexwellInput, NoInputWritesOutsideTheHomeFolder) {
    pid_t pid = StartReady("1");
    // "LONG" plus 28 N is 32 characters; FULL is 7 + 2041 = 2048 bytes; HUGE is 4007 bytes; ZERO
    // carries a zero byte after "be".
    const std::vector<std::string> hostile = {
        "[../../../escape] BILLING: x;1\n",
        "[..] BILLING: ../../x;1\n",
        "[/tmp/escape] x\n",
        "[a/../../escape] x\n",
        "[] BILLING: ../../../escape;5\n",
        "[LONG" + std::string(28, 'N') + "] x\n",  // 32 characters: rejected, not cut to 31
        "x] [REVERSED] x\n",
        "[CTRL\n] x\n",
        "[CUT] " + std::string(600, 'b') + "\n",
        "[FULL] " + std::string(2048 - 7, 'f'),  // 2048 bytes, no zero byte
        "[HUGE] " + std::string(4000, 'h'),
        std::string("[ZERO] be\0fore", 14),
        "[CONTENT] CONTENT UPDATE SIZE: ../../escape;9\n",
        "[SHORT] BILLING;5\n",
    };
    for (const std::string& text : hostile)
        SendLoopbackDatagram(m_nUdpPort, text);
    Player player(m_nTcpPort);
    ASSERT_TRUE(player.Send(Frame(0, TallyData(kJan05, "[../../tcp-escape] x"))));
    ASSERT_TRUE(player.Send(Frame(0, TallyData(kJan05, "[TCPOK] BILLING: ../../../escape;5"))));
    SendLoopbackDatagram(m_nUdpPort, "[AFTER] still collecting\n");
    // Waiting for both the UDP and the TCP result means every earlier input was handled before
    // Stop.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Home() / "log" / Today() / "AFTER.txt"); }));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Home() / "log/2010 January 05/TCPOK.txt"); }));
    EXPECT_EQ(Stop(pid), 0);

    // Only the service's own files: the home folder's tree, the registry key, the lock and the output.
    std::vector<std::string> outside;
    // Paths are relative to m_Root; only the home, registry and runtime trees and the captured
    // stdout and stderr files are allowed.
    for (const std::string& file : Files(m_Root)) {
        if (file.rfind("home/", 0) == 0 || file.rfind("registry/", 0) == 0 || file.rfind("run/", 0) == 0 ||
            file.rfind("stdout-", 0) == 0 || file.rfind("stderr-", 0) == 0)
            continue;
        outside.push_back(file);
    }
    // gtest evaluates the streamed message only on failure, so front() is read only when the
    // vector is non-empty.
    EXPECT_TRUE(outside.empty()) << outside.front();
    for (const std::string& file : Files(Home())) {
        if (file == "Vex_Pexwell.lock")
            continue;
        EXPECT_TRUE(file.rfind("log/", 0) == 0 || file.rfind("billing/", 0) == 0 ||
                    file.rfind("content_update/", 0) == 0)
            << file;
        EXPECT_EQ(std::count(file.begin(), file.end(), '/'), 2) << file;  // <kind>/<day>/<file>
    }
    EXPECT_FALSE(fs::exists("/tmp/escape.txt"));
    EXPECT_FALSE(fs::exists(m_Root.parent_path() / "escape.txt"));

    const std::string day = Home() / "log" / Today();
    EXPECT_EQ(ReadFileBytes(day + "/CUT.txt").size(), 9 + 10 + 511 + 2u) << "line end dropped, then cut at 511";
    EXPECT_EQ(ReadFileBytes(day + "/FULL.txt").size(), 9 + 10 + 511 + 2u);
    EXPECT_EQ(ReadFileBytes(day + "/HUGE.txt").size(), 9 + 10 + 511 + 2u);
    // substr(8) skips the time; the text stops at the zero byte, leaving only "be".
    EXPECT_EQ(ReadFileBytes(day + "/ZERO.txt").substr(8), " 127.0.0.1 be\r\n");
    // Rejected names leave no file at all, and "escape" covers every path-like attempt.
    for (const char* rejected : {"LONG", "REVERSED", "CTRL", "escape"}) {
        for (const std::string& file : Files(Home()))
            EXPECT_EQ(file.find(rejected), std::string::npos) << file;
    }
}
