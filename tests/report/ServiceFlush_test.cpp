/*
 * Tests RequestServiceFlush, which asks a running service to write out buffered plays through two
 * registry values, IsRunning and WriteFile. The fixture points NORVALE_REGISTRY_ROOT at a fresh
 * folder so each test gets its own keys, whose values are files in the key's folder. Recording
 * swaps the handshake's sleep for a counter plus an optional callback that acts as the service
 * between polls. The cases cover: no service (NotRunning), no usable key (NoKey), an answer
 * (Flushed) and no answer (Silent). The last test drives the real service through the Pexwell
 * harness.
 */
#include "report/ServiceFlush.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>

#include "platform/Registry.h"
#include "report/BillingReader.h"
#include "tests/report/BillingTree.h"
#include "tests/service/PexwellHarness.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kKey = "SOFTWARE\\Norvale\\Pexwell\\Event";

class ServiceFlushTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Root = test_support::FreshTestFolder("service-flush");
        ::setenv("NORVALE_REGISTRY_ROOT", m_Root.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("NORVALE_REGISTRY_ROOT");
        std::filesystem::remove_all(m_Root);
    }

    platform::RegistryKey Key() {
        platform::RegistryKey key;
        EXPECT_TRUE(key.Create(platform::kHiveLocalMachine, kKey));
        return key;
    }
    std::uint32_t Value(const char* name) {
        // ReadDword's result is ignored, so a missing value leaves this sentinel; tests can tell
        // "never written" apart from 0.
        std::uint32_t value = 0xDEAD;
        Key().ReadDword(name, value);
        return value;
    }

    // A handshake that records its pauses instead of sleeping and lets the test act as the service.
    FlushHandshake Recording(std::function<void(int pause)> duringPause = {}) {
        FlushHandshake handshake;
        handshake.sleep = [this, duringPause](std::chrono::milliseconds interval) {
            // Every pause between polls must be exactly 100 ms.
            EXPECT_EQ(interval, 100ms);
            ++m_nPauses;
            if (duringPause)
                duringPause(m_nPauses);
        };
        return handshake;
    }

    std::filesystem::path m_Root;
    int m_nPauses = 0;
};

TEST_F(ServiceFlushTest, NoServiceMeansNoRequest) {
    EXPECT_EQ(RequestServiceFlush(Recording()), FlushOutcome::NotRunning);  // key created, values missing
    // The sentinel is still there: no request was written while the service did not report itself
    // running.
    EXPECT_EQ(Value("WriteFile"), 0xDEADu);
    Key().WriteDword("IsRunning", 0);
    // IsRunning of 0 counts as not running, and neither case pauses.
    EXPECT_EQ(RequestServiceFlush(Recording()), FlushOutcome::NotRunning);
    EXPECT_EQ(Value("WriteFile"), 0xDEADu);
    EXPECT_EQ(m_nPauses, 0);

    ::setenv("NORVALE_REGISTRY_ROOT", (m_Root / "file").c_str(), 1);
    // The root is now a plain file, so no key folder can be created: NoKey, not NotRunning.
    std::ofstream(m_Root / "file") << "not a folder";
    EXPECT_EQ(RequestServiceFlush(Recording()), FlushOutcome::NoKey);
}

TEST_F(ServiceFlushTest, AnsweringServiceEndsThePolls) {
    Key().WriteDword("IsRunning", 1);
    // At each pause WriteFile still holds the request (1). At the third pause the callback clears
    // it as the service would, so the handshake ends there with Flushed and leaves IsRunning
    // alone.
    EXPECT_EQ(RequestServiceFlush(Recording([this](int pause) {
                  EXPECT_EQ(Value("WriteFile"), 1u);
                  if (pause == 3)
                      Key().WriteDword("WriteFile", 0);
              })),
              FlushOutcome::Flushed);
    EXPECT_EQ(m_nPauses, 3);
    EXPECT_EQ(Value("IsRunning"), 1u);
}

TEST_F(ServiceFlushTest, SilentOrUnreadableServiceIsMarkedGone) {
    struct Case {
        const char* name;
        std::function<void(int)> service;
    };
    const Case cases[] = {
        {"silent", {}},
        // A value that cannot be read any more (a short file) counts as a poll: the handshake still ends.
        {"unreadable", [this](int) { std::ofstream(Key().Folder() + "WriteFile", std::ios::binary) << "x"; }},
    };
    // Each case sets IsRunning again because the previous case leaves it at 0.
    for (const Case& c : cases) {
        m_nPauses = 0;
        Key().WriteDword("IsRunning", 1);
        EXPECT_EQ(RequestServiceFlush(Recording(c.service)), FlushOutcome::Silent) << c.name;
        // After 19 pauses with no answer the handshake gives up. It then resets IsRunning and
        // WriteFile to 0, marking the service gone.
        EXPECT_EQ(m_nPauses, 19) << c.name;
        EXPECT_EQ(Value("IsRunning"), 0u) << c.name;
        EXPECT_EQ(Value("WriteFile"), 0u) << c.name;
    }
}

class ServiceFlushWithPexwell : public pexwell_test::PexwellFixture {};

TEST_F(ServiceFlushWithPexwell, BufferedPlaysAreReadAfterTheFlush) {
    StartReady("1000");
    // Two plays of the same spot, 15 s with a path and 5 s without. Both count for spot.mpg: 2
    // plays, 20 s.
    test_support::SendLoopbackDatagram(m_nUdpPort, "[P1] BILLING: /media/spot.mpg;15\n");
    test_support::SendLoopbackDatagram(m_nUdpPort, "[P1] BILLING: spot.mpg;5\n");
    test_support::SendLoopbackDatagram(m_nUdpPort, "[P2] marker\n");
    // The service takes datagrams in order: once the marker's visit is on record, both plays are buffered.
    ASSERT_TRUE(WaitFor([&] {
        std::string visits =
            test_support::ReadFileBytes(Home() / "log" / pexwell_test::Today() / "LAST_VISIT.TXT");
        return visits.find("P2=") != std::string::npos;
    }));
    std::int64_t now = std::time(nullptr);
    // An hour either side of now, so plays logged during the test fall inside.
    ReportPeriod period{now - 3600, now + 3600};
    std::vector<ContentTally> tallies = MakeTallies({{"S", "agent", "spot.mpg", 0, ""}}, "", {"P1"});

    // Still buffered in the service: nothing on disk yet.
    EXPECT_TRUE(ReadBillingPeriod(tallies, {"P1"}, period, Home().string(), nullptr).Ok());
    EXPECT_EQ(tallies[0].playCount, 0);

    FlushHandshake patient;
    patient.maxPolls = 150;  // a busy test machine may be slow to answer; the protocol is what counts here
    EXPECT_EQ(RequestServiceFlush(patient), FlushOutcome::Flushed);
    // A real answer leaves IsRunning at 1, unlike the Silent case.
    EXPECT_EQ(Value("IsRunning"), 1u);
    EXPECT_TRUE(ReadBillingPeriod(tallies, {"P1"}, period, Home().string(), nullptr).Ok());
    EXPECT_EQ(tallies[0].playCount, 2);
    EXPECT_EQ(tallies[0].totalDuration, 20);
}

}  // namespace
