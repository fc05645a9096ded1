/*
 * Tests CIni, which reads and writes a profile file by path on each call. Look-ups match section
 * and key names ignoring case, trim blanks and strip the quotes around a value. A missing file,
 * section or key gives "" or 0, and strings are capped at 255 characters. FirstSectionIs compares
 * the first header exactly, and writes change only the line they touch.
 */
#include "profile/CIni.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "profile/CIni_New.h"

namespace {

class PrivateProfileTest : public TempFolder {};

TEST_F(PrivateProfileTest, LookUpsIgnoreCaseAndTrimBlanks) {
    // The "junk=1" line before any header is ignored. Blanks inside the brackets and around keys
    // and values are trimmed, and the quotes around "quoted" are dropped.
    WriteBytes(At("p.ini"),
               "junk=1\n[ Main_Profile ]\r\n  Version =  7 \r\nname = \"quoted\" \r\n"
               "text=a b\n[other]\nversion=9\n[main_profile]\nextra=x\n");
    CIni ini;
    EXPECT_EQ(ini.GetInt(At("p.ini"), "main_profile", "VERSION"), 7);
    EXPECT_EQ(ini.GetString(At("p.ini"), "MAIN_PROFILE", "name"), "quoted");
    EXPECT_EQ(ini.GetString(At("p.ini"), "main_profile", "text"), "a b");
    EXPECT_EQ(ini.GetString(At("p.ini"), "main_profile", "absent"), "");
    EXPECT_EQ(ini.GetInt(At("p.ini"), "absent", "version"), 0);
    EXPECT_EQ(ini.GetInt(At("missing.ini"), "main_profile", "version"), 0);
    // Section names come back exactly as written, so both case variants of main_profile are
    // listed.
    EXPECT_EQ(ini.GetSectionNames(At("p.ini")),
              (std::vector<std::string>{"Main_Profile", "other", "main_profile"}));
    EXPECT_EQ(ini.CountSections(At("p.ini")), 3);
    // Only the exact "main_profile" is left out, so 3 - 1 = 2. An empty exception leaves all three
    // sections counted.
    EXPECT_EQ(ini.CountSectionsExcept(At("p.ini"), "main_profile"), 2) << "the exception is compared exactly";
    EXPECT_EQ(ini.CountSectionsExcept(At("p.ini"), ""), 3);
    // "v" does not match "version", so keys are not matched by prefix.
    EXPECT_EQ(ini.GetString(At("p.ini"), "other", "v"), "");
    WriteBytes(At("long.ini"), "[s]\nk=" + std::string(300, 'x') + "\n");
    // The 300-character value reads back as its first 255 characters.
    EXPECT_EQ(ini.GetString(At("long.ini"), "s", "k"), std::string(255, 'x'));
}

TEST_F(PrivateProfileTest, FirstSectionIsExactAndBlindBehindAMark) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* section;
        bool expected;
    } cases[] = {
        {"player profile", "[summary]\r\nproject=\r\n[host]\r\n", "summary", true},
        {"content profile as player", "[content_summary]\r\nproject=p\r\n", "summary", false},
        {"case differs", "[Summary]\r\n", "summary", false},
        {"blanks around the name", "  [ summary ]  \r\n", "summary", true},
        {"behind a mark", "\xEF\xBB\xBF[summary]\r\nproject=x\r\n", "summary", false},
        {"behind a mark, next section seen", "\xEF\xBB\xBF[summary]\r\n[host]\r\n", "host", true},
        {"empty file", "", "summary", false},
    };
    CIni ini;
    for (const Case& c : cases) {
        WriteBytes(At("f.ini"), c.bytes);
        // From the table: the first header must match exactly in case, blanks around the brackets
        // and the name are allowed, and an empty file has no first section. A mark makes the first
        // line no header, so the next header counts as the first.
        EXPECT_EQ(ini.FirstSectionIs(At("f.ini"), c.section), c.expected) << c.name;
    }
    WriteBytes(At("bom.ini"), Fixture("bom.ini"));
    EXPECT_FALSE(ini.FirstSectionIs(At("bom.ini"), "summary"));
    // Opening the file with CIni_New rewrites it without the mark, after which [summary] is
    // recognised.
    CIni_New normalise(At("bom.ini"));
    EXPECT_TRUE(ini.FirstSectionIs(At("bom.ini"), "summary")) << "once the mark is gone";
}

TEST_F(PrivateProfileTest, WritesChangeOnlyTheirLine) {
    WriteBytes(At("w.ini"), "; note\n[A]\nx = 1\n\n[b]\ny=2");
    CIni ini;
    // The key "X" in section "a" matches the "x = 1" line under [A]. That line is rewritten as
    // "x=5" and keeps its LF end.
    EXPECT_TRUE(ini.WriteInt(At("w.ini"), "a", "X", 5));
    EXPECT_TRUE(ini.WriteString(At("w.ini"), "a", "new", "n"));
    EXPECT_TRUE(ini.WriteString(At("w.ini"), "b", "y", "3"));
    EXPECT_TRUE(ini.WriteString(At("w.ini"), "c", "z", "4"));
    // New keys go after the section's last key with CR LF, before the blank line. A missing
    // section is appended at the end, and the unterminated "y=2" gains CR LF when it is rewritten.
    EXPECT_EQ(ReadBytes(At("w.ini")), "; note\n[A]\nx=5\nnew=n\r\n\n[b]\ny=3\r\n[c]\r\nz=4\r\n");
    EXPECT_TRUE(ini.WriteString(At("created.ini"), "s", "k", "v"));
    EXPECT_EQ(ReadBytes(At("created.ini")), "[s]\r\nk=v\r\n");
    // A missing folder is not created, so the write fails.
    EXPECT_FALSE(ini.WriteString(At("no/folder.ini"), "s", "k", "v"));
}

}  // namespace
