/*
 * Checks a lock that reports Created to its first holder and AlreadyExists to any later one until
 * that holder is destroyed. Create takes a bare name and places name.lock in XDG_RUNTIME_DIR,
 * which the test redirects to a per-process temporary folder. CreateAt takes a full file path
 * instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/NamedMutex.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(NamedMutex, SecondHolderIsRefusedUntilTheFirstCloses) {
    fs::path runtime = fs::temp_directory_path() / ("mutex-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    {
        NamedMutex first;
        // Holders of different names do not block each other.
        ASSERT_EQ(first.Create("Vex_Pexwell"), NamedMutex::Result::Created);
        EXPECT_TRUE(fs::exists(runtime / "Vex_Pexwell.lock"));
        NamedMutex second;
        EXPECT_EQ(second.Create("Vex_Pexwell"), NamedMutex::Result::AlreadyExists);
        NamedMutex other;
        EXPECT_EQ(other.Create("Vex_Other"), NamedMutex::Result::Created);
    }
    NamedMutex again;
    // Leaving the scope destroyed first, so the name is free again.
    EXPECT_EQ(again.Create("Vex_Pexwell"), NamedMutex::Result::Created);
    // A name that would step out of the runtime folder is refused as Failed.
    EXPECT_EQ(NamedMutex().Create("../escape"), NamedMutex::Result::Failed);
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(runtime);
}

// A lock on a file of the caller's choosing: only the owner can open it (a wider mode is narrowed), a
// planted link is not followed, and a missing folder is a failure rather than another holder.
TEST(NamedMutex, LockOnAGivenFile) {
    fs::path folder = fs::temp_directory_path() / ("mutex-at-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "service.lock";
    {
        std::ofstream(file) << "";
        // The file is first made open to everyone, so the check below shows CreateAt narrowing it
        // to owner read and write.
        fs::permissions(file, fs::perms::all);
        NamedMutex first;
        ASSERT_EQ(first.CreateAt(file.string()), NamedMutex::Result::Created);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(NamedMutex().CreateAt(file.string()), NamedMutex::Result::AlreadyExists);
    }
    EXPECT_EQ(NamedMutex().CreateAt(file.string()), NamedMutex::Result::Created);
    fs::create_symlink(file, folder / "link.lock");
    // Locking through a symbolic link fails instead of locking the link's target.
    EXPECT_EQ(NamedMutex().CreateAt((folder / "link.lock").string()), NamedMutex::Result::Failed);
    EXPECT_EQ(NamedMutex().CreateAt((folder / "missing" / "x.lock").string()), NamedMutex::Result::Failed);
    fs::remove_all(folder);
}
