/*
 * Checks moving a folder or file to the per-user trash, with XDG_DATA_HOME pointed into the test
 * root so the trash lives at data/Trash there. A trashed item goes under files/, and a matching
 * .trashinfo under info/ records its percent-escaped origin and deletion time. A second item of
 * the same name gets a ".1" suffix, and when no trash can exist the item is simply deleted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Trash.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

class TrashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Root = test_support::FreshTestFolder("trash");
        fs::create_directories(m_Root / "work");
        ::setenv("XDG_DATA_HOME", (m_Root / "data").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_Root); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path m_Root;
};

TEST_F(TrashTest, TrashRecordsOriginAndKeepsSameNamesApart) {
    fs::path folder = m_Root / "work" / "My Project%";
    // The same folder is made and trashed twice, with different contents, to force a name clash
    // inside the trash.
    for (const char* content : {"first", "second"}) {
        fs::create_directories(folder);
        std::ofstream(folder / "client_profile.ini") << content;
        ASSERT_TRUE(platform::MoveToTrash(folder.string()));
        EXPECT_FALSE(fs::exists(folder));
    }
    fs::path trash = m_Root / "data" / "Trash";
    EXPECT_EQ(Read(trash / "files" / "My Project%" / "client_profile.ini"), "first");
    EXPECT_EQ(Read(trash / "files" / "My Project%.1" / "client_profile.ini"), "second");
    std::string info = Read(trash / "info" / "My Project%.1.trashinfo");
    std::string escaped = (m_Root / "work").string() + "/My%20Project%25";
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + escaped + "\nDeletionDate=", 0), 0u) << info;
    // 13 is the length of "DeletionDate=", 19 the timestamp and 1 the final newline, so the info
    // must end right after one timestamp line.
    EXPECT_EQ(info.size(), info.find("DeletionDate=") + 13 + 19 + 1) << "YYYY-MM-DDThh:mm:ss";
    EXPECT_FALSE(platform::MoveToTrash((m_Root / "work" / "absent").string()));
}

TEST_F(TrashTest, WithoutATrashTheItemIsRemoved) {
    // A plain file named data blocks the trash folder from being created.
    std::ofstream(m_Root / "data") << "a file where the trash folder would go";
    fs::path file = m_Root / "work" / "x.ini";
    std::ofstream(file) << "x";
    EXPECT_TRUE(platform::MoveToTrash(file.string()));
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
