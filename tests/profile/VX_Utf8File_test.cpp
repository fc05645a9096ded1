/*
 * Tests VX_Utf8File, which loads a whole file, classifies its bytes as UTF-8 or not and notes
 * whether they start with the mark, then rewrites the file as UTF-8 with or without the mark.
 * Calls run Load, then DetectEncoding, then Rewrite; after a failed Load the other two return
 * UTF8_E_NOT_LOADED. Bytes that are not UTF-8 are converted from the 8-bit code page named by
 * QUILL_CODEPAGE. Each rewrite that changes the bytes also turns line ends into CRLF and ends the
 * text with one.
 */
#include "profile/VX_Utf8File.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

class Utf8FileTest : public TempFolder {};

// A folder opens but fails as UTF8_E_SIZE, not UTF8_E_NOT_FOUND, and each failure leaves the
// object unloaded.
TEST_F(Utf8FileTest, LoadReportsEachFailureAndStaysUnloaded) {
    fs::create_directories(At("folder"));
    struct Case {
        std::string path;
        std::uint32_t expected;
    } cases[] = {
        {"", UTF8_E_EMPTY_PATH},
        {At("missing/file.ini"), UTF8_E_NOT_FOUND},
        {At("folder"), UTF8_E_SIZE},
    };
    for (const Case& c : cases) {
        VX_Utf8File file;
        EXPECT_EQ(file.Load(c.path), c.expected) << c.path;
        EXPECT_FALSE(file.IsLoaded());
        EXPECT_EQ(file.DetectEncoding(), UTF8_E_NOT_LOADED);
        EXPECT_EQ(file.Rewrite(false), UTF8_E_NOT_LOADED);
    }
}

// The check looks only at the shape of each sequence: lead bytes for up to six bytes pass, even
// over-long and surrogate forms. A lone continuation byte, a sequence cut off at the end, and a
// lead of the form 1111111x fail. The mark counts only when text follows it.
TEST_F(Utf8FileTest, DetectEncodingClassifiesBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        bool utf8;
        bool bom;
    } cases[] = {
        {"ascii", "[a]\r\nx=1", true, false},
        {"empty", "", true, false},
        {"two-byte letter", "Ren\xC3\xA9", true, false},
        {"8-bit letter", "Ren\xE9", false, false},
        {"continuation in lead position", "a\x80", false, false},
        {"truncated at the end", "a\xC3", false, false},
        {"five-byte form accepted", "\xF8\x88\x80\x80\x80", true, false},
        {"six-byte form accepted", "\xFC\x84\x80\x80\x80\x80", true, false},
        {"1111111x is invalid", "\xFE", false, false},
        {"over-long form accepted", "\xC0\x80", true, false},
        {"surrogate accepted", "\xED\xA0\x80", true, false},
        {"mark with text", "\xEF\xBB\xBF[a]", true, true},
        {"mark alone is not a mark", "\xEF\xBB\xBF", true, false},
    };
    for (const Case& c : cases) {
        WriteBytes(At("f.txt"), c.bytes);
        VX_Utf8File file;
        ASSERT_EQ(file.Load(At("f.txt")), UTF8_S_OK) << c.name;
        EXPECT_EQ(file.Size(), c.bytes.size()) << c.name;
        ASSERT_EQ(file.DetectEncoding(), UTF8_S_OK) << c.name;
        EXPECT_EQ(file.IsUtf8(), c.utf8) << c.name;
        EXPECT_EQ(file.HasBom(), c.bom) << c.name;
    }
}

// Only files that are not UTF-8, or whose mark differs from the one asked for, are rewritten. Line
// ends are normalized: in "a\rb\n\rc\r\rd", "\n\r" counts as one break and "\r\r" as two, giving
// four CRLFs plus one at the end.
TEST_F(Utf8FileTest, RewriteConvertsToUtf8WithAskedMark) {
    struct Case {
        const char* name;
        std::string before;
        bool withBom;
        std::string after;
    } cases[] = {
        {"8-bit to UTF-8", Fixture("cp1252.ini"), false,
         "[Caf\xC3\xA9]\r\nname=Ren\xC3\xA9 \xE2\x82\xAC\r\n"},
        {"mark removed", Fixture("bom.ini"), false, "[summary]\r\nproject=x\r\n"},
        {"mark added", "a\nb", true,
         "\xEF\xBB\xBF"
         "a\r\nb\r\n"},
        {"UTF-8 without mark untouched", "a\nb", false, "a\nb"},
        {"only the mark untouched", "\xEF\xBB\xBF", false, "\xEF\xBB\xBF"},
        {"8-bit, mixed line ends", "a\rb\n\rc\r\rd\xE9", false, "a\r\nb\r\nc\r\n\r\nd\xC3\xA9\r\n"},
    };
    for (const Case& c : cases) {
        WriteBytes(At("f.ini"), c.before);
        VX_Utf8File file;
        ASSERT_EQ(file.Load(At("f.ini")), UTF8_S_OK);
        ASSERT_EQ(file.DetectEncoding(), UTF8_S_OK);
        bool wasUtf8 = file.IsUtf8();
        EXPECT_EQ(file.Rewrite(c.withBom), UTF8_S_OK) << c.name;
        EXPECT_EQ(ReadBytes(At("f.ini")), c.after) << c.name;
        // Rewrite changes the file on disk but not the classification the object holds.
        EXPECT_EQ(file.IsUtf8(), wasUtf8) << "the object is not changed by a rewrite";
    }
}

// The code page is set before Load and removed after Rewrite. Under it, each high byte becomes a
// two-byte sequence, unlike the default conversion.
TEST_F(Utf8FileTest, CodePageComesFromTheSetting) {
    WriteBytes(At("f.ini"), "x=\x80\xE9");
    ::setenv("QUILL_CODEPAGE", "ISO-8859-15", 1);
    VX_Utf8File file;
    ASSERT_EQ(file.Load(At("f.ini")), UTF8_S_OK);
    file.DetectEncoding();
    file.Rewrite(false);
    ::unsetenv("QUILL_CODEPAGE");
    EXPECT_EQ(ReadBytes(At("f.ini")), "x=\xC2\x80\xC3\xA9\r\n");
}

}  // namespace
