/*
 * Checks how the program folder is chosen. A non-empty QUILL_HOME wins, then the executable's
 * folder if it can be written, then XDG_DATA_HOME plus "quill", then HOME plus
 * ".local/share/quill", each with a trailing "/" dropped. The second test checks that
 * ProgramFolder() follows the live environment set by TempFolder.
 */
#include "profile/ProfilePaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/profile/TempFolder.h"

TEST(ProgramFolderRule, HomeSettingThenExecutableFolderThenUserDataFolder) {
    struct Case {
        const char* quillHome;
        bool executableWritable;
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    // An empty string counts as unset, as the second and fifth rows show.
    const Case cases[] = {
        {"/srv/quill/", false, "/data", "/home/op", "/srv/quill"},
        {"", true, "/data", "/home/op", "/opt/bin"},
        {nullptr, true, nullptr, nullptr, "/opt/bin"},
        {nullptr, false, "/data/", "/home/op", "/data/quill"},
        {"", false, "", "/home/op", "/home/op/.local/share/quill"},
        {nullptr, false, nullptr, "/home/op/", "/home/op/.local/share/quill"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseProgramFolder(c.quillHome, "/opt/bin", c.executableWritable, c.xdgDataHome, c.home),
                  c.expected)
            << (c.quillHome ? c.quillHome : "(unset)") << " " << c.executableWritable;
    }
}

class ProgramFolderTest : public TempFolder {};

TEST_F(ProgramFolderTest, FollowsTheEnvironment) {
    // QUILL_HOME points at the fixture's home folder; once it is removed, the choice falls through
    // to the executable's folder.
    EXPECT_EQ(ProgramFolder(), Home());
    ::unsetenv("QUILL_HOME");
    // The test program's own folder (the build's bin folder) can be written.
    EXPECT_EQ(ProgramFolder(), NORVALE_BIN_DIR);
}
