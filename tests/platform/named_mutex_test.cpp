#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/NamedMutex.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(NamedMutex, SecondHolderIsRefusedUntilTheFirstCloses) {
    fs::path runtime = fs::temp_directory_path() / ("mutex-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    {
        NamedMutex first;
        ASSERT_EQ(first.Create("Vex_Pexwell"), NamedMutex::Result::Created);
        EXPECT_TRUE(fs::exists(runtime / "Vex_Pexwell.lock"));
        NamedMutex second;
        EXPECT_EQ(second.Create("Vex_Pexwell"), NamedMutex::Result::AlreadyExists);
        NamedMutex other;
        EXPECT_EQ(other.Create("Vex_Other"), NamedMutex::Result::Created);
    }
    NamedMutex again;
    EXPECT_EQ(again.Create("Vex_Pexwell"), NamedMutex::Result::Created);
    EXPECT_EQ(NamedMutex().Create("../escape"), NamedMutex::Result::Failed);
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(runtime);
}
