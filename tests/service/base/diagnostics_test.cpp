/*
 * Tests the service's base helpers: VX_Timer's readings, GetModuleFolder's choice between the
 * PEXWELL_HOME setting and the executable's folder, and VX_DebugManager's trace switch, output
 * file and rate limit. The HomeFolder fixture gives each test a fresh folder and clears
 * PEXWELL_HOME afterwards, so a home set by one test never reaches the next. The trace tests write
 * a Debug.ini into that folder and hand it to Initiation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "service/base/GetModuleFolder.h"
#include "service/base/VX_DebugManager.h"
#include "service/base/VX_Timer.h"
#include "tests/support/TestFolder.h"

using namespace VexNamespace;
namespace fs = std::filesystem;

namespace {

class HomeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = test_support::FreshTestFolder("diag");
            }
    void TearDown() override {
        ::unsetenv("PEXWELL_HOME");
        fs::remove_all(m_Folder);
    }
    // With a trailing slash, the form GetModuleFolder is expected to return and Initiation is
    // given.
    std::string Folder() const { return m_Folder.string() + "/"; }
    fs::path m_Folder;
};

}  // namespace

TEST(VX_Timer, DeltaMeasuresFromStartAndNeverGoesNegative) {
    VX_Timer timer;
    // Before Start the reading is expected to be exactly zero.
    EXPECT_EQ(timer.GetDelta(), 0.0);
    timer.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double first = timer.GetDelta();
    double second = timer.GetDelta();
    // Slightly under 20 ms leaves room for timer rounding, since sleep_for waits at least the
    // asked time.
    EXPECT_GE(first, 0.019);
    EXPECT_GE(second, 0.0);
    // The second reading, taken right after the first, must be smaller, which holds only if each
    // GetDelta call restarts the measured interval.
    EXPECT_LT(second, first);
}

TEST_F(HomeFolder, ModuleFolderHonoursHomeSetting) {
    ::setenv("PEXWELL_HOME", m_Folder.c_str(), 1);
    char folder[kModuleFolderSize];
    ASSERT_EQ(GetModuleFolder(folder), S_OK);
    EXPECT_EQ(std::string(folder), Folder());
    // A null buffer gives its own error code rather than a crash or S_OK.
    EXPECT_EQ(GetModuleFolder(nullptr), E_MODULE_FOLDER_NO_BUFFER);
}

TEST_F(HomeFolder, ModuleFolderWithoutHomeIsTheExecutablesFolder) {
    char folder[kModuleFolderSize];
    ASSERT_EQ(GetModuleFolder(folder), S_OK);
    // With PEXWELL_HOME unset, the folder of the running test executable, NORVALE_BIN_DIR, is
    // expected.
    EXPECT_EQ(std::string(folder), std::string(NORVALE_BIN_DIR) + "/");
}

TEST_F(HomeFolder, ModuleFolderTooLongFails) {
    ::setenv("PEXWELL_HOME", ("/" + std::string(259, 'x')).c_str(), 1);
    char folder[kModuleFolderSize];
    EXPECT_EQ(GetModuleFolder(folder), E_MODULE_FOLDER_TOO_LONG);
}

TEST_F(HomeFolder, TraceIsOffWithoutConfiguration) {
    VX_DebugManager manager;
    ASSERT_EQ(manager.Initiation(Folder().c_str()), S_OK);
    TraceMessage("nothing %d\r\n", 1);
    EXPECT_FALSE(manager.IsTracing());
    EXPECT_FALSE(fs::exists(m_Folder / "pexwell-trace.log"));
}

TEST_F(HomeFolder, DebugIniSwitchesTheTraceOnToItsFile) {
    // Spaces around the key and value, together with the other test's "[Trace]" and "Enabled",
    // show the section and key are matched regardless of case and blanks are trimmed.
    std::ofstream(m_Folder / "Debug.ini") << "[trace]\r\n enabled = 1 \r\nFile=out.log\r\n";
    {
        VX_DebugManager manager;
        ASSERT_EQ(manager.Initiation(Folder().c_str()), S_OK);
        TraceMessage("hr=0x%x\r\n", 0x80411101u);
    }
    // Sent after the manager is destroyed, so the file must hold only the one line written while
    // it lived.
    TraceMessage("after the manager is gone\r\n");
    EXPECT_EQ(test_support::ReadFileBytes(m_Folder / "out.log"), "hr=0x80411101\r\n");
}

// A failure met for every message must not fill the disk: lines of one format are limited, other
// formats are not held back by them, and what was left out is counted.
TEST_F(HomeFolder, RepeatedTraceLinesAreRateLimited) {
    std::ofstream(m_Folder / "Debug.ini") << "[Trace]\r\nEnabled=1\r\nFile=out.log\r\n";
    {
        VX_DebugManager manager;
        ASSERT_EQ(manager.Initiation(Folder().c_str()), S_OK);
        for (int i = 0; i < 10000; ++i)
            TraceMessage("write failed %d\r\n", i);
        TraceMessage("another place\r\n");
    }
    std::string text = test_support::ReadFileBytes(m_Folder / "out.log");
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(lines, static_cast<std::size_t>(VX_DebugManager::kLinesPerWindow) + 1);
    EXPECT_NE(text.find("write failed 19\r\n"), std::string::npos);
    EXPECT_EQ(text.find("write failed 20\r\n"), std::string::npos);
    EXPECT_NE(text.find("another place\r\n"), std::string::npos);
}
