/*
 * Checks the registry emulation, which keeps keys as folders under a root taken from the
 * NORVALE_REGISTRY_ROOT environment variable, with each backslash-separated subkey part as a
 * folder and each value as one file. The fixture points that variable at a fresh folder. The tests
 * cover the default root, the byte layout of DWORD values, the modes of created entries under
 * several umasks, failed reads, rejected paths, and waiting for changes through RegistryWatch.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/Registry.h"
#include "platform/RegistryWatch.h"
#include "tests/support/TestFolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Backslashes separate the parts, so this key maps to four nested folders under the hive folder.
constexpr const char* kSubkey = "SOFTWARE\\Norvale\\Pexwell\\Event";

class RegistryRootFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Root = test_support::FreshTestFolder("reg");
        ::setenv("NORVALE_REGISTRY_ROOT", m_Root.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("NORVALE_REGISTRY_ROOT");
        fs::remove_all(m_Root);
    }
    fs::path KeyFolder() const { return m_Root / "HKEY_LOCAL_MACHINE/SOFTWARE/Norvale/Pexwell/Event"; }
    fs::path m_Root;
};

}  // namespace

TEST(RegistryRootSetting, DefaultsToVarLib) {
    ::unsetenv("NORVALE_REGISTRY_ROOT");
    EXPECT_EQ(RegistryRoot(), "/var/lib/norvale/registry");
}

TEST_F(RegistryRootFolder, DwordIsFourLittleEndianBytesInTheKeyFolder) {
    RegistryKey key;
    ASSERT_TRUE(key.Create(kHiveLocalMachine, kSubkey));
    // Folder returns the key's folder path with a trailing slash.
    EXPECT_EQ(key.Folder(), KeyFolder().string() + "/");
    ASSERT_TRUE(key.WriteDword("MessageMax", 0x0000C350));
    // The value file holds the DWORD as exactly four bytes, lowest byte first.
    EXPECT_EQ(test_support::ReadFileBytes(KeyFolder() / "MessageMax"), std::string("\x50\xC3\x00\x00", 4));
    ASSERT_TRUE(key.WriteDword("MessageMax", 0xFFFFFFFF));
    std::uint32_t value = 0;
    ASSERT_TRUE(key.ReadDword("MessageMax", value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // Replaced by rename: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(KeyFolder()), fs::directory_iterator()), 1);
}

// Readers in the group may request flushes; no other user may delete the key or switch flushes off.
TEST_F(RegistryRootFolder, CreatedFoldersAndValuesAreGroupWritableNeverWorldWritable) {
    // Every umask, from none to the strictest, must give the same modes, so the created modes
    // cannot depend on the process umask.
    for (mode_t umask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(umask);
        fs::remove_all(m_Root / "HKEY_LOCAL_MACHINE");
        mode_t old = ::umask(umask);
        RegistryKey key;
        bool created = key.Create(kHiveLocalMachine, kSubkey) && key.WriteDword("WriteFile", 1);
        ::umask(old);
        ASSERT_TRUE(created);
        for (fs::path p : {m_Root / "HKEY_LOCAL_MACHINE", KeyFolder()}) {
            struct stat st {};
            ASSERT_EQ(::stat(p.c_str(), &st), 0);
            // 02775 sets the setgid bit and group write on folders, so new entries inside them
            // take the folder's group.
            EXPECT_EQ(st.st_mode & 07777, 02775u) << p;
        }
        struct stat st {};
        ASSERT_EQ(::stat((KeyFolder() / "WriteFile").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
    }
}

TEST_F(RegistryRootFolder, MissingOrMalformedValuesAreFailedReads) {
    RegistryKey key;
    ASSERT_TRUE(key.Create(kHiveLocalMachine, kSubkey));
    std::uint32_t value = 7;
    EXPECT_FALSE(key.ReadDword("IsRunning", value));
    // Empty, three-byte and five-byte files are all malformed: only a file of exactly four bytes
    // reads as a DWORD.
    for (std::string bytes :
         {std::string(""), std::string("\x01\x02\x03", 3), std::string("\x01\x02\x03\x04\x05", 5)}) {
        std::ofstream(KeyFolder() / "IsRunning", std::ios::binary) << bytes;
        EXPECT_FALSE(key.ReadDword("IsRunning", value)) << bytes.size() << " bytes";
    }
    // Failed reads leave the output untouched.
    EXPECT_EQ(value, 7u);
}

TEST_F(RegistryRootFolder, OpenFindsOnlyExistingKeysAndNamesStayInsideTheKey) {
    RegistryKey key;
    EXPECT_FALSE(key.Open(kHiveLocalMachine, kSubkey));
    ASSERT_TRUE(key.Create(kHiveLocalMachine, kSubkey));
    RegistryKey reader;
    EXPECT_TRUE(reader.Open(kHiveLocalMachine, kSubkey));
    EXPECT_FALSE(key.WriteDword("../Escaped", 1));
    EXPECT_FALSE(key.WriteDword("", 1));
    // Subkeys with a parent step, an empty part, no text at all, or forward slashes mixed with
    // parent steps are all rejected.
    for (const char* subkey : {"SOFTWARE\\..\\x", "SOFTWARE\\\\x", "", "SOFTWARE/x\\..\\..\\y"})
        EXPECT_FALSE(RegistryKey().Create(kHiveLocalMachine, subkey)) << subkey;
    EXPECT_FALSE(RegistryKey().Create("..", "x"));
    EXPECT_FALSE(fs::exists(m_Root / "HKEY_LOCAL_MACHINE/SOFTWARE/Norvale/Pexwell/Escaped"));
}

TEST_F(RegistryRootFolder, WatchWakesOnAnotherWritersValueAndOnStop) {
    RegistryKey key;
    ASSERT_TRUE(key.Create(kHiveLocalMachine, kSubkey));
    ASSERT_TRUE(key.WriteDword("WriteFile", 0));  // before Arm: must not count as a change
    RegistryWatch watch;
    ASSERT_TRUE(watch.Arm(key));
    Event stop;
    auto waiting = std::async(std::launch::async, [&] { return watch.Wait(stop); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    RegistryKey reader;
    ASSERT_TRUE(reader.Open(kHiveLocalMachine, kSubkey));
    // The change comes through a second, separately opened key, as another writer would make it.
    ASSERT_TRUE(reader.WriteDword("WriteFile", 1));
    EXPECT_EQ(waiting.get(), RegistryWatch::Outcome::Changed);

    waiting = std::async(std::launch::async, [&] { return watch.Wait(stop); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    stop.Set();
    EXPECT_EQ(waiting.get(), RegistryWatch::Outcome::Stopped);
    // Once stop is set, Wait returns Stopped without blocking.
    EXPECT_EQ(watch.Wait(stop), RegistryWatch::Outcome::Stopped);
}
