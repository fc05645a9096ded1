// VX_LogServer in process: the result codes of DealPacket and the registry watcher's step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Registry.h"
#include "service/PexwellRegistry.h"
#include "service/VX_LogServer.h"
#include "service/net/VX_SocketPacketBuffer.h"
#include "tests/support/TestFolder.h"

using namespace VexNamespace;
namespace fs = std::filesystem;

namespace {

// Lowest byte first; 276 becomes 0x14 0x01 0x00 0x00.
void PutLe32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Data is the marker padded to 12 bytes, a zero reserved word, a fixed time and the text, then cut
// or padded to `size`. With size 20 and an empty marker, the 20 bytes end at the time and the text
// is cut off. With size 0 the data is empty.
std::string Packet(std::uint32_t flag, std::uint32_t size, const std::string& marker,
                   const std::string& text) {
    std::string bytes;
    PutLe32(bytes, flag);
    PutLe32(bytes, size);
    std::string data = marker;
    data.resize(12, '\0');
    PutLe32(data, 0);
    PutLe32(data, 1262686830);  // 2010-01-05 10:20:30 UTC
    data += text;
    data.resize(size, '\0');
    return bytes + data;
}

class LogServer : public ::testing::Test {
  protected:
    // The home and registry root are set before the server is built, and the accepted packets
    // below land under m_Root/home.
    void SetUp() override {
        m_Root = test_support::FreshTestFolder("logserver");
        fs::create_directories(m_Root / "home");
        ::setenv("PEXWELL_HOME", (m_Root / "home").c_str(), 1);
        ::setenv("NORVALE_REGISTRY_ROOT", (m_Root / "registry").c_str(), 1);
        m_pServer = std::make_unique<VX_LogServer>();
        // Creates the event key so ApplyRegistrySettings and Value have a key to read and write.
        ASSERT_TRUE(m_Key.Create(platform::kHiveLocalMachine, kPexwellEventKey));
    }
    void TearDown() override {
        // The server goes first, before its environment is cleared and its folder removed.
        m_pServer.reset();
        ::unsetenv("PEXWELL_HOME");
        ::unsetenv("NORVALE_REGISTRY_ROOT");
        fs::remove_all(m_Root);
    }
    HRESULT Deal(const std::string& bytes) {
        VX_SocketPacketBuffer packet;
        packet.CreateBuffer(static_cast<std::uint32_t>(bytes.size()));
        packet.AddData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return m_pServer->DealPacket(&packet);
    }
    std::uint32_t Value(const char* name) {
        // The sentinel marks a read that left the value untouched, apart from a stored 0.
        std::uint32_t value = 0xDEADBEEF;
        m_Key.ReadDword(name, value);
        return value;
    }

    fs::path m_Root;
    std::unique_ptr<VX_LogServer> m_pServer;
    platform::RegistryKey m_Key;
};

}  // namespace

TEST_F(LogServer, DealPacketResultCodes) {
    struct Case {
        const char* what;
        std::string bytes;
        HRESULT expected;
        int counted;
    } cases[] = {
        {"no data", "", 0x80411141, 0},
        {"shorter than the header", std::string(4, '\0'), 0x80411142, 0},
        {"peer closed", Packet(0x80020001, 20, "", "closed"), 0x80000000, 0},
        {"reassembly failed", Packet(0x80020005, 20, "", "x"), 0x80000000, 0},
        {"undefined operation", Packet(0x80020007, 0, "", ""), 0x80000000, 0},
        {"another system flag", Packet(0x80020008, 0, "", ""), 0x80000000, 0},
        {"another user flag", Packet(1, 276, "tallymarker", "[P] x"), 0x80000000, 0},
        {"size 275", Packet(0, 275, "tallymarker", "[P] x"), 0x8F255152, 0},
        {"size 277", Packet(0, 277, "tallymarker", "[P] x"), 0x8F255152, 0},
        {"marker", Packet(0, 276, "tallymarkeR", "[P] x"), 0x8F255153, 0},
        {"text without blank", Packet(0, 276, "tallymarker", "[P]x"), S_OK, 0},
        {"player message", Packet(0, 276, "tallymarker", "[P] BILLING: a;5"), S_OK, 1},
    };
    // Only the well-formed player packet is counted. Bad sizes, the marker that differs by one
    // letter's case, and other flags each return their code without counting. Text lacking the
    // blank after "[P]" is accepted but not counted.
    for (const Case& c : cases) {
        std::int32_t before = m_pServer->GetMessageCount();
        EXPECT_EQ(Deal(c.bytes), c.expected) << c.what;
        EXPECT_EQ(m_pServer->GetMessageCount() - before, c.counted) << c.what;
    }
    EXPECT_EQ(m_pServer->DealPacket(nullptr), S_OK);

    // The accepted packet waits for the end of the main-loop pass; a flush request takes it along.
    const fs::path file = m_Root / "home/billing/2010 January 05/P.txt";
    EXPECT_FALSE(fs::exists(file));
    m_pServer->FlushModules();
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(LogServer, WatcherStepClampsMessageMaxAndServesFlushRequests) {
    struct Case {
        std::int64_t stored;  // -2: no value
        std::uint32_t expected;
    } cases[] = {{-2, 1}, {0, 1}, {0xFFFFFFFF, 50000}, {60000, 50000}, {50000, 50000}, {1, 1}, {7, 7}};
    for (const Case& c : cases) {
        // Each value is a file in the key's folder, so removing that file clears the stored value.
        fs::remove(m_Key.Folder() + kValueMessageMax);
        if (c.stored != -2)
            m_Key.WriteDword(kValueMessageMax, static_cast<std::uint32_t>(c.stored));
        m_pServer->ApplyRegistrySettings(m_Key);
        EXPECT_EQ(Value(kValueMessageMax), c.expected) << c.stored;
        EXPECT_EQ(m_pServer->GetMessageMax(), static_cast<int>(c.expected)) << c.stored;
    }

    PlayerMessage message;
    message.nTime = 1262686830;
    std::snprintf(message.szPlayer, sizeof message.szPlayer, "P1");
    std::snprintf(message.szAddress, sizeof message.szAddress, "10.0.0.9");
    std::snprintf(message.szBody, sizeof message.szBody, "hello");
    m_pServer->OfferMessages(std::make_shared<const MessageBatch>(1, message));
    EXPECT_EQ(m_pServer->GetMessageCount(), 1) << "counted once, not once per writer";
    const fs::path file = m_Root / "home/log/2010 January 05/P1.txt";
    EXPECT_FALSE(fs::exists(file));

    // Writing WriteFile = 1 is the flush request. The watcher's step flushes, resets it to 0 and
    // keeps IsRunning at 1.
    m_Key.WriteDword(kValueWriteFile, 1);
    m_pServer->ApplyRegistrySettings(m_Key);
    EXPECT_EQ(Value(kValueWriteFile), 0u);
    EXPECT_EQ(Value(kValueIsRunning), 1u);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The line holds the message time in UTC, the address and the body. The file is named after
    // the player in the plain log folder.
    EXPECT_EQ(text.str(), "10:20:30 10.0.0.9 hello\r\n");
}

TEST_F(LogServer, FeedersWaitRatherThanDropWhenTheirQueueIsFull) {
    // Sets the limit to the highest value the watcher step allows.
    m_Key.WriteDword(kValueMessageMax, 50000);
    m_pServer->ApplyRegistrySettings(m_Key);
    // Twenty batches beyond the feeder queue's capacity, so offering must block while writers
    // drain. If any batch were dropped, the totals checked at the end would fall short.
    const std::size_t perBatch = 1000, batches = VX_ModuleFeeder::kMaxQueued / perBatch + 20;
    for (std::size_t b = 0; b < batches; ++b) {
        auto pBatch = std::make_shared<MessageBatch>(perBatch);
        for (std::size_t i = 0; i < perBatch; ++i) {
            PlayerMessage& message = (*pBatch)[i];
            message.nTime = 1262686830;
            // Ten players spread the lines over ten billing files.
            std::snprintf(message.szPlayer, sizeof message.szPlayer, "P%zu", i % 10);
            std::snprintf(message.szAddress, sizeof message.szAddress, "10.0.0.1");
            std::snprintf(message.szBody, sizeof message.szBody, "BILLING: c;%zu", b);
        }
        m_pServer->OfferMessages(pBatch);
    }
    m_pServer->FlushModules();
    std::size_t lines = 0;
    for (const auto& entry : fs::directory_iterator(m_Root / "home/billing/2010 January 05")) {
        // SUMMARY.TXT is not a player file, so its lines are left out of the count.
        if (entry.path().filename() == "SUMMARY.TXT")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        lines += static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    }
    EXPECT_EQ(lines, batches * perBatch);
    EXPECT_EQ(m_pServer->GetMessageCount(), static_cast<std::int32_t>(batches * perBatch));
}
