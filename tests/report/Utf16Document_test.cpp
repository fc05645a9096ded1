/*
 * Tests Utf16Document, which writes UTF-16LE text with an FF FE byte-order mark. Text escapes &, <
 * and >. Attribute also escapes double quotes. LinkName percent-encodes the UTF-8 bytes of
 * everything except letters, digits and . ~ _. In text and attributes, control characters other
 * than tab, CR and LF, U+FFFE and invalid UTF-8 bytes become U+FFFD. Finish reports failures and
 * must leave the previous file untouched, with no leftover file.
 */
#include "report/Utf16Document.h"

#include <gtest/gtest.h>

#include "tests/report/DocumentTestSupport.h"

namespace {

using namespace report_test;

class Utf16DocumentTest : public ::testing::Test {
  protected:
    void SetUp() override { m_Folder = test_support::FreshTestFolder("utf16doc"); }
    void TearDown() override {
        // Write permission is restored first so remove_all can delete the folder after the
        // read-only test.
        SetReadOnly(m_Folder, false);
        fs::remove_all(m_Folder);
    }

    // The document's text as UTF-8, after checking the byte-order mark.
    std::string Written(const std::function<void(Utf16Document&)>& write) {
        std::string path = (m_Folder / "page.html").string();
        Utf16Document page(DiskDocuments(), path);
        write(page);
        EXPECT_TRUE(page.Finish().Ok());
        std::string bytes = test_support::ReadFileBytes(path);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        return Utf16ToUtf8(bytes).substr(3);  // the mark is U+FEFF, three bytes in UTF-8
    }

    fs::path m_Folder;
};

TEST_F(Utf16DocumentTest, TextsAreEscapedOnlyWhereTheyNeedIt) {
    struct Case {
        std::string in, text, attribute, link;
    };
    // Columns: input, then the expected output of Text, Attribute and LinkName. The lone \xE9 byte
    // is invalid UTF-8: it is replaced in text but percent-encoded as a raw byte in links.
    const Case cases[] = {
        {"spot_01.mpg", "spot_01.mpg", "spot_01.mpg", "spot_01.mpg"},
        {"A & B <1> \"x\"", "A &amp; B &lt;1&gt; \"x\"", "A &amp; B &lt;1&gt; &quot;x&quot;",
         "A%20%26%20B%20%3C1%3E%20%22x%22"},
        {"tab\tcr\rlf\n", "tab\tcr\rlf\n", "tab\tcr\rlf\n", "tab%09cr%0Dlf%0A"},
        {std::string("nul\0bel\a", 8),
         "nul\xEF\xBF\xBD"
         "bel\xEF\xBF\xBD",
         "nul\xEF\xBF\xBD"
         "bel\xEF\xBF\xBD",
         "nul%00bel%07"},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "%EF%BF%BE"},  // U+FFFE
        {"caf\xC3\xA9 \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xF0\x9F\x8E\xAC",
         "caf%C3%A9%20%F0%9F%8E%AC"},  // U+1F3AC as a surrogate pair
        {"bad \xE9 byte", "bad \xEF\xBF\xBD byte", "bad \xEF\xBF\xBD byte", "bad%20%E9%20byte"},
        {"../x/y~z", "../x/y~z", "../x/y~z", "..%2Fx%2Fy~z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written([&](Utf16Document& d) { d.Text(c.in); }), c.text) << c.in;
        EXPECT_EQ(Written([&](Utf16Document& d) { d.Attribute(c.in); }), c.attribute) << c.in;
        EXPECT_EQ(Written([&](Utf16Document& d) { d.LinkName(c.in); }), c.link) << c.in;
    }
    // The most negative int64 must print correctly even though its magnitude does not fit in
    // int64.
    EXPECT_EQ(
        Written([](Utf16Document& d) { d.Put("<td>").Number(-9223372036854775807LL - 1).Put("</td>\n"); }),
        "<td>-9223372036854775808</td>\n");
}

TEST_F(Utf16DocumentTest, LongDocumentIsWrittenWholeThroughTheBuffer) {
    std::string row = "<tr><td>" + std::string(1000, 'x') + "</td></tr>\n";
    std::string escaped = "&lt;tr&gt;&lt;td&gt;" + std::string(1000, 'x') + "&lt;/td&gt;&lt;/tr&gt;\n";
    std::string expected;
    for (int i = 0; i < 100; ++i)
        expected += row + escaped;
    // Two hundred writes of over a thousand characters each; the output must equal their exact
    // concatenation.
    EXPECT_EQ(Written([&](Utf16Document& d) {
                  for (int i = 0; i < 100; ++i)
                      d.Put(row).Text(row);
              }),
              expected);
}

TEST_F(Utf16DocumentTest, FailuresLeaveThePreviousFileAndNoTemporary) {
    std::string path = (m_Folder / "page.html").string();
    std::ofstream(path) << "previous";
    std::string big(100000, 'y');

    FailingStore full;
    // 100000 characters are 200000 bytes in UTF-16, so a 70000-byte budget fails partway through.
    full.budget = 70000;  // runs out in the middle of the document
    Utf16Document half(full, path);
    half.Put(big);
    EXPECT_EQ(half.Finish().status, ReportStatus::WriteFailed);

    FailingStore refusing;
    refusing.refuse = [](const std::string&) { return true; };
    Utf16Document none(refusing, path);
    EXPECT_FALSE(none.IsOpen());
    // Put on a document that never opened is harmless. Finish reports OpenFailed with the target
    // path.
    ReportResult result = none.Put(big).Finish();
    EXPECT_EQ(result.status, ReportStatus::OpenFailed);
    EXPECT_EQ(result.path, path);

    EXPECT_EQ(test_support::ReadFileBytes(path), "previous");
    EXPECT_EQ(FilesBelow(m_Folder), std::vector<std::string>{"page.html"});
}

TEST_F(Utf16DocumentTest, ReadOnlyFolderIsAnOpenFailure) {
    std::string path = (m_Folder / "page.html").string();
    std::ofstream(path) << "previous";
    // Root may still write into a read-only folder on some file systems, so the test skips there.
    if (!SetReadOnly(m_Folder, true))
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    Utf16Document page(DiskDocuments(), path);
    // The target file itself is writable, but the folder is not, and that alone makes the open
    // fail.
    EXPECT_EQ(page.Put("new").Finish().status, ReportStatus::OpenFailed);
    ASSERT_TRUE(SetReadOnly(m_Folder, false));
    EXPECT_EQ(test_support::ReadFileBytes(path), "previous");
}

}  // namespace
