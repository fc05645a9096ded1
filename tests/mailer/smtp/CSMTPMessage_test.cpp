/*
 * Tests how CSMTPMessage builds a mail: splitting address lists into recipients, the display form
 * of each address, the Date offset under several time zones, the header layout, folding a long
 * encoded subject, and multipart content with attachments. They also test the Base64 line wrapping
 * the attachments use. ZoneScope sets TZ for one scope, and HeaderLine cuts one field's value out
 * of a built header. Every build gets the same fixed instant, so Date is predictable. CheckMail
 * hands a written .eml file to an outside parser and returns a text report that the tests search.
 */
#include "mailer/smtp/CSMTPMessage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "mailer/smtp/Base64.h"
#include "tests/mailer/smtp/SmtpTestKit.h"

namespace {

namespace fs = std::filesystem;
using smtp_test::CheckMail;
using smtp_test::TraceRecorder;

// The fixed Unix time handed to BuildHeader and BuildContent, so every Date field is reproducible;
// the UTC case below expects 13:05:09 from it.
constexpr std::int64_t kSunday6Dec2026At1305Utc = 1796562309;

// Swaps TZ for the life of the object. The constructor saves the old value, sets the new one and
// calls tzset so local-time conversion sees it. The destructor puts the saved value back and calls
// tzset again.
class ZoneScope {
  public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        // getenv returns null when TZ is unset; that case is stored as an empty string.
        m_old = old ? old : "";
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }

  private:
    // A copy, because the pointer getenv returned may no longer be valid once setenv has run.
    std::string m_old;
};

/// The value of a header field, continuation lines included; the header starts with "From: ".
std::string HeaderLine(const std::string& header, const std::string& name) {
    // Searching for the CRLF before the name matches only a whole field name at a line start, so
    // "Cc" cannot match inside "Bcc". It also means the first field, From, can never be found.
    std::size_t at = header.find("\r\n" + name + ": ");
    // An absent field gives an empty string.
    if (at == std::string::npos)
        return {};
    // Skips CRLF (2) plus ": " (2) plus the name; for "Date" the value starts 8 characters past
    // the match.
    at += 4 + name.size();
    std::size_t end = header.find("\r\n", at);
    // A CRLF followed by a space is a folded continuation, so the end moves on to the next CRLF.
    // The returned value keeps the embedded "\r\n " sequences.
    while (end != std::string::npos && end + 2 < header.size() && header[end + 2] == ' ') {
        end = header.find("\r\n", end + 2);
    }
    return header.substr(at, end - at);
}

// Pieces are split on both ";" and ",", trimmed, and empty pieces such as the trailing ",," are
// skipped without a trace line. AddAddressList returns true only when no piece was refused.
TEST(CSMTPMessage, RecipientListPiecesAreSplitTrimmedAndRefusedOneByOne) {
    TraceRecorder trace;
    CSMTPMessage message(trace.Sink());
    EXPECT_TRUE(message.AddAddressList(" ann@example.org ; Bob Smith <bob@example.org>,,", CSMTPMessage::TO));
    ASSERT_EQ(message.Recipients(CSMTPMessage::TO).size(), 2u);
    EXPECT_EQ(message.Recipients(CSMTPMessage::TO)[0].name, "");
    EXPECT_EQ(message.Recipients(CSMTPMessage::TO)[0].address, "ann@example.org");
    EXPECT_EQ(message.Recipients(CSMTPMessage::TO)[1].name, "Bob Smith");
    EXPECT_EQ(message.Recipients(CSMTPMessage::TO)[1].address, "bob@example.org");
    EXPECT_TRUE(trace.lines.empty());

    // Each bad piece is refused and traced; the good ones around it still go in.
    EXPECT_FALSE(message.AddAddressList(
        "Eve <eve@example.org; carl@example.org, a b@example.org, x\x01y@example.org, "
        "Mal\rlory <m@example.org>, dan@example.org>, <fay@example.org>, \"Smith; Bob\" <bob@example.org>",
        CSMTPMessage::CC));
    // Keeps only the addresses, in the order they were accepted.
    std::vector<std::string> cc;
    for (const auto& address : message.Recipients(CSMTPMessage::CC))
        cc.push_back(address.address);
    // The ";" inside the quotes still splits: "\"Smith" is refused, "Bob\" <bob@...>" is a mailbox.
    EXPECT_EQ(cc, (std::vector<std::string>{"carl@example.org", "fay@example.org", "bob@example.org"}));
    // Six pieces are refused: the unclosed "<", the space in "a b", the 0x01 byte, the CR, the
    // stray ">" and "\"Smith". Each one yields exactly one trace line.
    ASSERT_EQ(trace.lines.size(), 6u) << trace.All();
    for (const auto& line : trace.lines) {
        EXPECT_EQ(line.rfind("Recipient refused", 0), 0u) << line;
        // A refused piece must not be echoed raw into the trace, so control bytes and CR never
        // reach it.
        EXPECT_EQ(line.find_first_of("\x01\r"), std::string::npos) << line;
    }
}

// An empty name gives the bare address and a plain name goes before angle brackets. A name with a
// comma is quoted, with inner quotes and backslashes escaped by a backslash. A name with non-ASCII
// bytes becomes a utf-8 B encoded word.
TEST(CSMTPMessage, DisplayForms) {
    struct Case {
        CSMTPAddress address;
        const char* form;
    } cases[] = {
        {{"", "ann@example.org"}, "ann@example.org"},
        {{"Bob Smith", "bob@example.org"}, "Bob Smith <bob@example.org>"},
        {{"Smith, Bob", "bob@example.org"}, "\"Smith, Bob\" <bob@example.org>"},
        {{"Say \"hi\" \\o/", "s@example.org"}, "\"Say \\\"hi\\\" \\\\o/\" <s@example.org>"},
        {{"J\xC3\xBCrgen", "j@example.org"}, "=?utf-8?B?SsO8cmdlbg==?= <j@example.org>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.address.DisplayForm(), c.form);
}

// POSIX TZ strings give the offset west of UTC, so "-1" means one hour east and prints as +0100.
// The "<-0030>0:30" case checks a negative offset under one hour: 13:05:09 minus 0:30 gives
// 12:35:09 -0030.
TEST(CSMTPMessage, DateCarriesTheLocalZoneOffset) {
    struct Case {
        const char* zone;
        const char* date;
    } cases[] = {
        {"<+01>-1", "Sun, 06 Dec 2026 14:05:09 +0100"},
        {"<-05>5", "Sun, 06 Dec 2026 08:05:09 -0500"},
        {"<+0530>-5:30", "Sun, 06 Dec 2026 18:35:09 +0530"},
        {"<-0030>0:30", "Sun, 06 Dec 2026 12:35:09 -0030"},
        {"UTC", "Sun, 06 Dec 2026 13:05:09 +0000"},
    };
    CSMTPMessage message;
    message.m_From = {"", "quillpost@example.org"};
    for (const Case& c : cases) {
        // Scoped inside the loop, so each case restores TZ before the next one sets its own.
        ZoneScope zone(c.zone);
        EXPECT_EQ(HeaderLine(message.BuildHeader(kSunday6Dec2026At1305Utc), "Date"), c.date) << c.zone;
    }
}

// Fields come in the order From, To, Subject, Date, and To entries are joined with "," and no
// space. The subject is an encoded word even when it is plain ASCII. Bcc recipients never appear,
// and there is no Cc line when Cc is empty.
TEST(CSMTPMessage, HeaderOfAPlainMessage) {
    CSMTPMessage message;
    message.m_From = {"", "quillpost@example.org"};
    message.m_sSubject = "Report 06 Dec 2026";
    message.AddAddressList("ann@example.org, Bob <bob@example.org>", CSMTPMessage::TO);
    message.AddAddressList("hidden@example.org", CSMTPMessage::BCC);
    std::string header = message.BuildHeader(kSunday6Dec2026At1305Utc);
    EXPECT_EQ(header.rfind("From: quillpost@example.org\r\nTo: ann@example.org,Bob <bob@example.org>\r\n"
                           "Subject: =?utf-8?B?UmVwb3J0IDA2IERlYyAyMDI2?=\r\nDate: ",
                           0),
              0u)
        << header;
    EXPECT_EQ(header.find("hidden"), std::string::npos);
    EXPECT_EQ(header.find("Cc:"), std::string::npos);
    EXPECT_NE(header.find("\r\nX-Mailer: CSMTPConnection v1.3\r\n"), std::string::npos);
    std::string id = HeaderLine(header, "Message-ID");
    EXPECT_EQ(id.front(), '<');
    EXPECT_NE(id.find("@example.org>"), std::string::npos) << id;
    // A second build at the same instant gives a different Message-ID, so the id does not depend
    // on the time alone.
    EXPECT_NE(id, HeaderLine(message.BuildHeader(kSunday6Dec2026At1305Utc), "Message-ID"));
    EXPECT_TRUE(header.ends_with("MIME-Version: 1.0\r\nContent-type: text/plain; charset=US-ASCII\r\n\r\n"));
    // Without attachments the content is single-part and has no boundary.
    EXPECT_EQ(message.BuildContent(kSunday6Dec2026At1305Utc).find("BOUNDARY"), std::string::npos);
}

// Each repeat holds a 2-, 3- and 4-byte UTF-8 sequence, 9 bytes in all, so 40 repeats give 360
// bytes after the prefix. Folding must cut between whole characters into several encoded words,
// each at most 75 characters.
TEST(CSMTPMessage, LongSubjectsFoldIntoWordsOnCharacterBoundaries) {
    std::string subject = "Wochenbericht f\xC3\xBCr ";
    for (int i = 0; i < 40; ++i)
        subject += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x8A";  // é € and a chart
    CSMTPMessage message;
    message.m_sSubject = subject;
    std::string field = HeaderLine(message.BuildHeader(kSunday6Dec2026At1305Utc), "Subject");
    std::size_t words = 0;
    std::size_t at = 0;
    // Walks the words separated by the folding sequence CRLF-space.
    while (at < field.size()) {
        std::size_t end = field.find("\r\n ", at);
        std::string word = field.substr(at, end == std::string::npos ? std::string::npos : end - at);
        EXPECT_LE(word.size(), 75u) << word;
        EXPECT_EQ(word.rfind("=?utf-8?B?", 0), 0u) << word;
        ++words;
        // Skips the 3 bytes of CRLF and space; after the last word the loop ends.
        at = end == std::string::npos ? field.size() : end + 3;
    }
    EXPECT_GT(words, 4u);

    // Python's parser decodes every word to whole characters: the subject comes back unchanged.
    fs::path folder = test_support::FreshTestFolder("smtp-message");
    message.m_From = {"", "quillpost@example.org"};
    message.AddAddressList("ann@example.org", CSMTPMessage::TO);
    // The whole mail is written so the outside parser sees the real folding. A character split
    // across two words would decode wrongly and change the subject in the report.
    std::ofstream(folder / "mail.eml", std::ios::binary) << message.BuildContent(kSunday6Dec2026At1305Utc);
    std::string report = CheckMail(folder / "mail.eml");
    EXPECT_NE(report.find("defects: 0 "), std::string::npos) << report;
    EXPECT_NE(report.find("subject: " + subject + "\n"), std::string::npos) << report;
    fs::remove_all(folder);
}

// The sizes sit around the 57 input bytes of one Base64 line: 57 * 40 fills every line exactly, 58
// spills one byte onto a new line, 56 falls just short, and 0 is empty. The names test quotes and
// non-ASCII bytes in the file name.
TEST(CSMTPMessage, AttachmentsSurviveAnIndependentParser) {
    fs::path folder = test_support::FreshTestFolder("smtp-message");
    // Sizes around the 57-byte line of Base64, and an empty file.
    std::vector<std::pair<std::string, std::size_t>> files = {{"report.zip", 57 * 40},
                                                              {"StatusReport.txt", 0},
                                                              {"odd \"name\".bin", 58},
                                                              {"Pr\xC3\xBC"
                                                               "fbericht.txt",
                                                               56}};
    // Sized before any AddFile call and never resized afterwards, so the pointers handed to the
    // message keep pointing at live elements.
    std::vector<CSMTPAttachment> attachments(files.size());
    CSMTPMessage message;
    message.m_From = {"Quillpost", "quillpost@example.org"};
    message.m_sSubject = "Report";
    message.AddAddressList("J\xC3\xBCrgen <j@example.org>", CSMTPMessage::TO);
    message.AddAddress({"Smith, Bob", "bob@example.org"}, CSMTPMessage::TO);
    // Enough copies to fold the Cc field onto several lines.
    std::string ccList = "carl@example.org";
    for (int i = 0; i < 9; ++i)
        ccList += ", Regional Office " + std::to_string(i) + " <office" + std::to_string(i) + "@example.org>";
    // Nine named offices plus carl make a Cc field long enough to need folding.
    message.AddAddressList(ccList, CSMTPMessage::CC);
    std::vector<std::string> compare;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string bytes;
        for (std::size_t b = 0; b < files[i].second; ++b)
            bytes += static_cast<char>((b * 7 + i) % 256);
        fs::path path = folder / files[i].first;
        std::ofstream(path, std::ios::binary) << bytes;
        ASSERT_TRUE(attachments[i].LoadFile(path.string()));
        EXPECT_EQ(attachments[i].FileName(), files[i].first);
        message.AddFile(&attachments[i]);
        // Each "name=path" entry tells CheckMail which file on disk to compare the decoded
        // attachment against.
        compare.push_back(files[i].first + "=" + path.string());
    }
    // An empty file encodes to a lone CRLF, like the size-0 case of the Base64 test.
    EXPECT_EQ(attachments[1].Encoded(), "\r\n");
    std::string content = message.BuildContent(kSunday6Dec2026At1305Utc);
    EXPECT_NE(content.find("Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n"), std::string::npos);
    // The content ends with the closing delimiter and no CRLF after it.
    EXPECT_TRUE(content.ends_with("\r\n--#BOUNDARY#--"));
    std::ofstream(folder / "mail.eml", std::ios::binary) << content;
    std::string report = CheckMail(folder / "mail.eml", compare);
    EXPECT_NE(report.find("defects: 0 "), std::string::npos) << report;
    EXPECT_NE(report.find("from: Quillpost <quillpost@example.org>\n"), std::string::npos) << report;
    // The report lists each recipient as "name|address". "Smith, Bob" comes back whole, which
    // holds only if its quoting survived.
    EXPECT_NE(report.find("to: J\xC3\xBCrgen|j@example.org\nto: Smith, Bob|bob@example.org\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("cc: |carl@example.org\ncc: Regional Office 0|office0@example.org\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("cc: Regional Office 8|office8@example.org\n"), std::string::npos) << report;
    std::string header = message.BuildHeader(kSunday6Dec2026At1305Utc);
    // Checks the length of every header line, folded Cc continuation lines included; all but the
    // Subject line must stay within 78 characters.
    for (std::size_t at = 0, end; (end = header.find("\r\n", at)) != std::string::npos; at = end + 2) {
        bool subject = header.compare(at, 9, "Subject: ") == 0;  // one encoded word may reach 81
        EXPECT_LE(end - at, subject ? 81u : 78u) << header.substr(at, end - at);
    }
    // Four attachments make the parser report five parts.
    EXPECT_NE(report.find("parts: 5\n"), std::string::npos) << report;
    for (const auto& [name, size] : files) {
        EXPECT_NE(report.find("attachment " + name + ": same\n"), std::string::npos) << report;
    }

    // LoadFile fails both for a path that does not exist and for a directory.
    CSMTPAttachment missing;
    EXPECT_FALSE(missing.LoadFile((folder / "absent").string()));
    EXPECT_FALSE(missing.LoadFile(folder.string()));
    fs::remove_all(folder);
}

// Base64EncodeLines writes 76 output characters per 57 input bytes and ends every line with CRLF.
// 0 bytes give one bare CRLF. 57 give one full line plus an empty line, so two CRLFs and a
// trailing "\r\n\r\n". 114 give three, and 1000 bytes, 17 full lines and a partial one, give 18.
TEST(Base64, LinesOf76AndTheClosingLineEnd) {
    struct Case {
        std::size_t size;
        std::size_t lines;   // CR LF count
        bool endsEmptyLine;  // a full last line leaves an empty one
    } cases[] = {{0, 1, false},  {1, 1, false},  {56, 1, false},   {57, 2, true},
                 {58, 2, false}, {114, 3, true}, {1000, 18, false}};
    for (const Case& c : cases) {
        std::string encoded = Base64EncodeLines(std::string(c.size, 'q'));
        std::size_t count = 0;
        for (std::size_t at = 0; (at = encoded.find("\r\n", at)) != std::string::npos; at += 2)
            ++count;
        EXPECT_EQ(count, c.lines) << c.size;
        EXPECT_EQ(encoded.ends_with("\r\n\r\n"), c.endsEmptyLine) << c.size;
        std::string joined;
        // Strips the line ends and joins the lines, which must equal the unwrapped Base64Encode of
        // the same input.
        for (std::size_t at = 0; at < encoded.size();) {
            std::size_t end = encoded.find("\r\n", at);
            EXPECT_LE(end - at, 76u);
            joined += encoded.substr(at, end - at);
            at = end + 2;
        }
        EXPECT_EQ(joined, Base64Encode(std::string(c.size, 'q'))) << c.size;
    }
    EXPECT_EQ(Base64Encode(""), "");
    // The length constructor keeps the embedded NUL bytes, so all 10 bytes are encoded.
    EXPECT_EQ(Base64Encode(std::string("\0ann\0pa;ss", 10)), "AGFubgBwYTtzcw==");
}

}  // namespace
