/*
 * Tests CIni_New, an in-memory INI document built as an ordered list of sections. Raw bytes are
 * split into lines, and lines are parsed into sections that keep duplicate sections, duplicate
 * keys and all spaces. Look-ups are case-sensitive and return an index, or -1 when nothing is
 * found. Edits follow fixed rules for empty names, and Save writes each line with CR LF, fails
 * without harming the old file, and caps each line. Opening a file can rewrite it on disk:
 * non-UTF-8 text is stored as UTF-8 and a leading mark is removed. A random round trip checks that
 * saved texts read back unchanged.
 */
#include "profile/CIni_New.h"

#include <gtest/gtest.h>
#include <random>

#include "Limits.h"
#include "TempFolder.h"
#include "profile/TextLines.h"

namespace {

class IniDocumentTest : public TempFolder {};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Flattens a section into key/value pairs in stored order, so tests can compare order and
// duplicate keys as well as contents.
Pairs PairsOf(const CSectionData& section) {
    Pairs pairs;
    for (std::size_t k = 0; k < section.Count(); ++k)
        pairs.emplace_back(section.Key(k), section.Value(k));
    return pairs;
}

TEST(SplitTextLines, LineEnds) {
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty file", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF CR is one end", "a\n\rb", {"a", "b"}},
        {"CR alone", "a\rb", {"a", "b"}},
        {"CR CR gives an empty line", "a\r\rb", {"a", "", "b"}},
        {"LF LF gives an empty line", "a\n\nb", {"a", "", "b"}},
        {"last line without end", "a\nbc", {"a", "bc"}},
        {"only a line end", "\r\n", {""}},
        {"invalid bytes replaced", "a\xE9", {"a\xEF\xBF\xBD"}},
    };
    // In the table, CR LF and LF CR each count as one line end, but CR CR and LF LF count as two
    // ends and so give an empty line. A final line end adds no empty line, yet "\r\n" alone yields
    // one empty line. A byte that is not valid UTF-8 becomes the UTF-8 replacement character.
    for (const Case& c : cases)
        EXPECT_EQ(SplitTextLines(c.data), c.lines) << c.name;
}

TEST(IniParse, Grammar) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::pair<std::string, Pairs>> sections;
    } cases[] = {
        {"two sections", {"[a]", "x=1", "[b]", "y=2"}, {{"a", {{"x", "1"}}}, {"b", {{"y", "2"}}}}},
        {"empty section before a header", {"[a]", "[b]", "k=v"}, {{"a", {}}, {"b", {{"k", "v"}}}}},
        {"[] ends a section and is no header",
         {"[a]", "k=v", "[]", "m=n", "[b]"},
         {{"a", {{"k", "v"}}}, {"b", {}}}},
        {"leading = of the value dropped",
         {"[s]", "key==value", "a=b=c", "=x"},
         {{"s", {{"key", "value"}, {"a", "b=c"}, {"", "x"}}}}},
        {"spaces kept", {"[ s ]", " key = v "}, {{" s ", {{" key ", " v "}}}}},
        {"lines before the first header and without = are lost",
         {"x=1", "[s]", "; note", "", "k=v"},
         {{"s", {{"k", "v"}}}}},
        {"duplicates kept", {"[s]", "k=1", "k=2", "[s]"}, {{"s", {{"k", "1"}, {"k", "2"}}}, {"s", {}}}},
        {"the mark is part of the first line", {"\xEF\xBB\xBF[a]", "k=v"}, {}},
    };
    // In the cases, only the first "=" splits key from value, and one further leading "=" of the
    // value is dropped. "[]" closes the current section without opening a new one. Lines before
    // any header, and lines without "=", are discarded. A mark in front of the first header turns
    // that line into plain text, so the file has no sections at all.
    for (const Case& c : cases) {
        std::vector<CSectionData> parsed = CIni_New::Parse(c.lines);
        ASSERT_EQ(parsed.size(), c.sections.size()) << c.name;
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].Name(), c.sections[i].first) << c.name;
            EXPECT_EQ(PairsOf(parsed[i]), c.sections[i].second) << c.name;
        }
    }
}

TEST_F(IniDocumentTest, GrammarFixtureReadsLooksUpAndSavesExactBytes) {
    WriteBytes(At("g.ini"), Fixture("grammar.ini"));
    CIni_New ini(At("g.ini"));
    ASSERT_EQ(ini.SectionCount(), 5u);
    EXPECT_EQ(ini.SectionName(0), "a");
    EXPECT_EQ(PairsOf(ini.Section(1)), (Pairs{{"key", "value"}, {" key ", " v "}, {"", "x"}, {"a", "b=c"}}));

    std::string value = "untouched";
    // Three look-ups that fail: "summary" does not match "Summary", and " key " is matched only
    // with both of its spaces. A miss returns -1 and leaves the output string as it was.
    EXPECT_EQ(ini.GetString(value, "summary", "k"), -1) << "look-ups are case-sensitive";
    EXPECT_EQ(ini.GetString(value, "b", "key "), -1);
    EXPECT_EQ(ini.GetString(value, "b", "lost"), -1);
    EXPECT_EQ(value, "untouched");
    // An empty key only locates the section, returning the index of the first "s" section (2)
    // without writing the output. With a key, the result is the key's position inside its section:
    // 0 for "k" and 1 for " key ".
    EXPECT_EQ(ini.GetString(value, "s", ""), 2) << "an empty key gives the section's index";
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(ini.GetString(value, "s", "k"), 0);
    EXPECT_EQ(value, "first") << "the first of two equal sections wins";
    EXPECT_EQ(ini.GetString(value, "b", " key "), 1);
    EXPECT_EQ(value, " v ");
    int number = -7;
    EXPECT_EQ(ini.GetInt(number, "a", "x"), 0);
    EXPECT_EQ(number, 1);

    // Save writes every section in order, the second "s" included, and ends each line with CR LF.
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(At("g.ini")),
              "[a]\r\nx=1\r\n[b]\r\nkey=value\r\n key = v \r\n=x\r\na=b=c\r\n[s]\r\nk=first\r\n[s]\r\n"
              "k=second\r\n[Summary]\r\nk=v\r\n");
}

TEST_F(IniDocumentTest, EditsFollowTheirRules) {
    CIni_New ini(At("e.ini"));
    // SetString rules: an empty section name is refused. An empty key on an absent section creates
    // an empty section and ignores the value. An empty key on a present section is refused.
    EXPECT_FALSE(ini.SetString("", "k", "v"));
    EXPECT_TRUE(ini.SetString("lone", "", "ignored")) << "an empty key makes an empty section";
    EXPECT_TRUE(ini.SetInt("n", "count", -12));
    EXPECT_FALSE(ini.SetString("n", "", "v")) << "a present section refuses an empty key";
    EXPECT_TRUE(ini.SetString("n", "name", "one"));
    // Setting an existing key replaces its value in place, so "name" stays second in section n and
    // ends up as "two".
    EXPECT_TRUE(ini.SetString("n", "name", "two"));
    EXPECT_TRUE(ini.SetString("gone", "k", "v"));
    EXPECT_FALSE(ini.Delete("absent", ""));
    EXPECT_FALSE(ini.Delete("n", "absent"));
    // Delete with an empty key removes the whole section. It returns false when the section or the
    // key is absent.
    EXPECT_TRUE(ini.Delete("gone", ""));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(At("e.ini")), "[lone]\r\n[n]\r\ncount=-12\r\nname=two\r\n");

    CIni_New again(At("e.ini"));
    int count = 0;
    EXPECT_EQ(again.GetInt(count, "n", "count"), 0);
    EXPECT_EQ(count, -12);
    EXPECT_TRUE(again.Delete("n", "count"));
    // "count = 5" runs before the call. The key was deleted, so GetInt returns -1 and leaves 5 in
    // place.
    EXPECT_EQ(again.GetInt(count = 5, "n", "count"), -1);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(again.Clear());
    EXPECT_EQ(again.SectionCount(), 0u);
}

TEST_F(IniDocumentTest, ReadingNormalisesTheFileOnDisk) {
    struct Case {
        const char* fixture;
        std::string onDiskAfter;
        std::size_t sections;
    } cases[] = {
        {"cp1252.ini", "[Caf\xC3\xA9]\r\nname=Ren\xC3\xA9 \xE2\x82\xAC\r\n", 1},
        {"bom.ini", "[summary]\r\nproject=x\r\n", 1},
        {"only_bom.ini", "\xEF\xBB\xBF", 0},
        {"no_final_line_end.ini", "[a]\nx=1", 1},
    };
    // Each fixture is copied in, then opened. The expected images show that reading converts the
    // CP1252 file to UTF-8 and strips the mark from bom.ini. A file holding only a mark, or using
    // LF ends with no final end, keeps those bytes.
    for (const Case& c : cases) {
        WriteBytes(At(c.fixture), Fixture(c.fixture));
        CIni_New ini(At(c.fixture));
        EXPECT_EQ(ReadBytes(At(c.fixture)), c.onDiskAfter) << c.fixture;
        EXPECT_EQ(ini.SectionCount(), c.sections) << c.fixture;
    }
    CIni_New accented(At("cp1252.ini"));
    std::string name;
    // The section name is looked up with its UTF-8 bytes, which match the text converted from
    // CP1252.
    EXPECT_EQ(accented.GetString(name, "Caf\xC3\xA9", "name"), 0) << "reads back as the same text";
    EXPECT_EQ(name, "Ren\xC3\xA9 \xE2\x82\xAC");
    CIni_New noFinalEnd(At("no_final_line_end.ini"));
    EXPECT_EQ(noFinalEnd.GetString(name, "a", "x"), 0);
    EXPECT_EQ(name, "1");
}

TEST_F(IniDocumentTest, BytesInMemoryReadAsTheSameFileDoes) {
    for (const char* fixture :
         {"grammar.ini", "cp1252.ini", "bom.ini", "only_bom.ini", "no_final_line_end.ini"}) {
        WriteBytes(At(fixture), Fixture(fixture));
        CIni_New fromFile(At(fixture));
        // The two-argument constructor parses the given bytes under a path without touching the
        // disk. Its ToBytes output must equal that of the same fixture read from a file.
        CIni_New inMemory(At("unwritten/x.ini"), Fixture(fixture));
        EXPECT_EQ(inMemory.ToBytes(), fromFile.ToBytes()) << fixture;
        EXPECT_EQ(inMemory.Path(), At("unwritten/x.ini"));
    }
    EXPECT_FALSE(fs::exists(At("unwritten"))) << "nothing is written";
}

TEST_F(IniDocumentTest, MissingFileInMissingFolderIsCreatedEmpty) {
    std::string path = At("new/deeper/m.ini");
    // Opening a path whose folders are missing creates the folders and an empty file.
    CIni_New ini(path);
    EXPECT_EQ(ini.SectionCount(), 0u);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(IniDocumentTest, LongLinesAreCutAtACharacterBoundary) {
    // 4,094 ASCII bytes then a two-byte letter: the letter would end at byte 4,096, so it is dropped whole.
    std::string value(4092, 'v');
    std::string line = "k=" + value + "\xC3\xA9" + std::string(3000, 'w');
    WriteBytes(At("long.ini"), "[s]\r\n" + line + "\r\n");
    CIni_New ini(At("long.ini"));
    std::string read;
    ASSERT_EQ(ini.GetString(read, "s", "k"), 0);
    EXPECT_EQ(read, value);

    // A 5000-character value is saved as 4093 characters after "k=". The whole line is therefore
    // capped at 4,095 bytes, matching the cut made on reading.
    ASSERT_TRUE(ini.SetString("s", "k", std::string(5000, 'x')));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(At("long.ini")), "[s]\r\nk=" + std::string(4093, 'x') + "\r\n");
}

TEST_F(IniDocumentTest, FailedSaveReportsFalseAndKeepsTheOldFile) {
    WriteBytes(At("keep.ini"), "[a]\r\nx=1\r\n");
    CIni_New ini(At("keep.ini"));
    ini.SetString("a", "x", std::string(1000, 'y'));

    bool saved;
    {
        // FileSizeLimit caps file size for this scope, so the 1000-byte value cannot be written.
        // Save must return false and leave keep.ini untouched.
        FileSizeLimit fullDisk(64);
        saved = ini.Save();
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(At("keep.ini")), "[a]\r\nx=1\r\n");
    // Exactly two entries remain in the root, so no temporary file from the failed save is left
    // beside keep.ini.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Root), fs::directory_iterator{}), 2)
        << "no temporary left";

    // A plain file named "file" sits where a folder would be needed, so the document cannot be
    // stored at that path and Save returns false.
    WriteBytes(At("file"), "");
    CIni_New blocked(At("file/inside.ini"));
    blocked.SetString("a", "b", "c");
    EXPECT_FALSE(blocked.Save());
}

// Any texts without "[", "]", "=" and line ends survive a save and a new reading unchanged.
TEST_F(IniDocumentTest, RoundTripOfRandomTexts) {
    // A fixed seed makes every run produce the same texts.
    std::mt19937 random(20261213);
    const std::vector<std::string> alphabet = {"a",
                                               "Z",
                                               "0",
                                               " ",
                                               "\t",
                                               ";",
                                               "#",
                                               "\"",
                                               "\\",
                                               "/",
                                               "~",
                                               "\xC3\xA9",
                                               "\xE2\x82\xAC",
                                               "\xF0\x9F\x8E\xB5",
                                               "\xE4\xB8\xAD"};
    auto text = [&](std::size_t minimum) {
        std::string out;
        // Each text has between minimum and minimum + 11 symbols. Section names and keys have at
        // least one symbol, while values may be empty.
        std::size_t length = minimum + random() % 12;
        for (std::size_t i = 0; i < length; ++i)
            out += alphabet[random() % alphabet.size()];
        return out;
    };
    for (int round = 0; round < 50; ++round) {
        std::vector<std::pair<std::string, Pairs>> model;
        CIni_New ini(At(std::to_string(round) + ".ini"));
        for (int s = 0; s < 4; ++s) {
            std::string name = text(1);
            bool known = false;
            // A repeated section name is skipped. SetString would put its keys into the existing
            // section, and the model keeps each name only once.
            for (const auto& section : model)
                known |= section.first == name;
            if (known)
                continue;
            model.push_back({name, {}});
            for (int k = 0; k < 5; ++k) {
                std::string key = text(1), value = text(0);
                bool replaced = false;
                // The model follows SetString: the first equal key has its value replaced,
                // otherwise a new pair is appended at the end.
                for (auto& pair : model.back().second) {
                    if (pair.first == key && !replaced)
                        pair.second = value, replaced = true;
                }
                if (!replaced)
                    model.back().second.emplace_back(key, value);
                ASSERT_TRUE(ini.SetString(name, key, value));
            }
        }
        ASSERT_TRUE(ini.Save());
        // The document is reopened from disk, and each section and its pairs must match the model
        // in order.
        CIni_New back(ini.Path());
        ASSERT_EQ(back.SectionCount(), model.size());
        for (std::size_t i = 0; i < model.size(); ++i) {
            EXPECT_EQ(back.SectionName(i), model[i].first);
            EXPECT_EQ(PairsOf(back.Section(i)), model[i].second);
        }
    }
}

}  // namespace
