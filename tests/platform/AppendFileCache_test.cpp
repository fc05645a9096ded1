/*
 * Tests platform::AppendFileCache, which appends bytes to files by path while keeping a bounded
 * number of them open. Each Append reports the bytes written and an errno value, and OpenCount
 * shows how many files are held. The tests cover repeated appends to one file, failures that leave
 * nothing held, files and folders removed while held, a capacity smaller than the set of paths,
 * and a process descriptor limit lower than the capacity.
 */
#include "platform/AppendFileCache.h"
#include "tests/support/TestFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using test_support::ReadFileBytes;

namespace {

class AppendFileCacheTest : public ::testing::Test {
  protected:
    // Each test gets a fresh folder in SetUp, and TearDown removes it.
    void SetUp() override { m_Folder = test_support::FreshTestFolder("append-file-cache"); }
    void TearDown() override { fs::remove_all(m_Folder); }
    std::string PathOf(const std::string& name) const { return (m_Folder / name).string(); }
    fs::path m_Folder;
};

TEST_F(AppendFileCacheTest, CreatesThenAppendsAndReportsFailures) {
    platform::AppendFileCache files(4);
    auto first = files.Append(PathOf("P1.txt"), "one\r\n", 5);
    auto second = files.Append(PathOf("P1.txt"), "two\r\n", 5);
    EXPECT_EQ(first.written, 5u);
    EXPECT_EQ(second.error, 0);
    EXPECT_EQ(ReadFileBytes(m_Folder / "P1.txt"), "one\r\ntwo\r\n");
    // Two appends to one path share one held file.
    EXPECT_EQ(files.OpenCount(), 1u);

    fs::create_directories(m_Folder / "folder.txt");
    auto blocked = files.Append(PathOf("folder.txt"), "x", 1);
    EXPECT_EQ(blocked.written, 0u);
    EXPECT_EQ(blocked.error, EISDIR);
    // A failed open reports EISDIR with nothing written, and it is not counted as held.
    EXPECT_EQ(files.OpenCount(), 1u);
}

// Someone removes a file (or its whole day folder) while it is held open: later lines must land in a
// file that exists under the path, not in the removed one.
TEST_F(AppendFileCacheTest, RemovedFilesAndFoldersAreOpenedAgain) {
    platform::AppendFileCache files(4);
    fs::create_directories(m_Folder / "day");
    files.Append(PathOf("day/P1.txt"), "old\r\n", 5);
    files.Append(PathOf("P2.txt"), "old\r\n", 5);

    fs::remove(m_Folder / "P2.txt");
    // The file was held open when it was removed. The new line must land in a newly created
    // P2.txt, which then holds only new.
    EXPECT_EQ(files.Append(PathOf("P2.txt"), "new\r\n", 5).written, 5u);
    EXPECT_EQ(ReadFileBytes(m_Folder / "P2.txt"), "new\r\n");

    fs::remove_all(m_Folder / "day");
    // Without its folder the path cannot be created, so the append reports ENOENT rather than
    // writing into the removed file.
    EXPECT_EQ(files.Append(PathOf("day/P1.txt"), "lost\r\n", 6).error, ENOENT);
    fs::create_directories(m_Folder / "day");
    EXPECT_EQ(files.Append(PathOf("day/P1.txt"), "new\r\n", 5).written, 5u);
    EXPECT_EQ(ReadFileBytes(m_Folder / "day/P1.txt"), "new\r\n");
}

TEST_F(AppendFileCacheTest, KeepsAtMostItsCapacityOpenAndLosesNothing) {
    auto name = [](int player) { return std::string(1, static_cast<char>('A' + player)) + ".txt"; };
    platform::AppendFileCache files(3);
    // Five paths in rotation with capacity 3: each round makes files close and reopen, yet every
    // round's line must be appended in order.
    for (int round = 0; round < 4; ++round) {
        for (int player = 0; player < 5; ++player) {
            std::string line = std::to_string(round) + "\r\n";
            EXPECT_EQ(files.Append(PathOf(name(player)), line.data(), line.size()).error, 0);
            EXPECT_LE(files.OpenCount(), 3u);
        }
    }
    for (int player = 0; player < 5; ++player)
        EXPECT_EQ(ReadFileBytes(m_Folder / name(player)), "0\r\n1\r\n2\r\n3\r\n");
    // CloseAll releases every held file.
    files.CloseAll();
    EXPECT_EQ(files.OpenCount(), 0u);
}

TEST_F(AppendFileCacheTest, HeldFilesGiveWayWhenTheProcessRunsOutOfDescriptors) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = ::open("/dev/null", O_RDONLY);  // the lowest free descriptor shows how many are taken
    ASSERT_GE(highest, 0);
    ::close(highest);
    rlimit tight = saved;
    // The cache is allowed 100 files, but the process can open only four more descriptors.
    tight.rlim_cur = static_cast<rlim_t>(highest) + 4;  // room for four more
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    {
        platform::AppendFileCache files(100);
        for (char player = 'A'; player <= 'J'; ++player) {
            std::string name(1, player);
            // Every one of the ten appends must succeed, so held files have to be closed when an
            // open hits the process limit.
            EXPECT_EQ(files.Append(PathOf(name), "x\r\n", 3).error, 0) << name;
        }
        EXPECT_LE(files.OpenCount(), 4u);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(ReadFileBytes(m_Folder / "J"), "x\r\n");
}

}  // namespace
