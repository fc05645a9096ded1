// Internal: a temporary folder per test, with QUILL_HOME and XDG_DATA_HOME pointed into it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// Fixture base class. Each test gets its own folder under the system temporary directory, named
// with the process id, suite and test name, so concurrent test processes and different tests never
// share one.
class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Root = fs::temp_directory_path() / ("quill-profile-" + std::to_string(::getpid()) + "-" +
                                              info->test_suite_name() + "-" + info->name());
        // Clears anything left by an earlier run that stopped before TearDown. Only "home" is
        // created, so XDG_DATA_HOME points at a folder that does not yet exist.
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "home");
        ::setenv("QUILL_HOME", (m_Root / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_Root / "data").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_Root); }

    /// Path of a file in the temporary folder.
    std::string At(const std::string& name) const { return (m_Root / name).string(); }
    /// The program folder (QUILL_HOME), without trailing "/".
    std::string Home() const { return (m_Root / "home").string(); }

    fs::path m_Root;
};

// Returns the file as raw bytes with no line-end translation; a file that cannot be opened gives
// an empty string.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are created first. The temporary stream is flushed and closed at the end of the
// statement, so the bytes are on disk when this returns.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads a checked-in file from the "profile" folder of the test fixtures.
inline std::string Fixture(const std::string& name) {
    return ReadBytes(std::string(NORVALE_FIXTURES_DIR) + "/profile/" + name);
}
