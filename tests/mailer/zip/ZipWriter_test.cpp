/*
 * Exercises the zip writer end to end. Archives go to a file, a caller's memory buffer, a pipe or
 * a failing device, and are then handed to zip_check.py (Python's zipfile), unzip -t and 7z t,
 * which must all accept them. Sources are generated from fixed seeds, so the bytes repeat across
 * runs, and each ZipWriterTest works in a fresh folder that is removed when it ends. The tests pin
 * down results per entry, the failure that sticks after a write error, refusals after ZipFinish,
 * and ZIP64 records once entry counts or offsets pass the classic limits.
 */
#include "mailer/zip/ZipWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/CommandOutput.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;
using test_support::RunCommand;
using test_support::ShellQuote;

namespace {

// Default modification time for WriteFile, and the time the extraction test expects back.
constexpr std::time_t kSummerNoon = 1782909297;  // 2026-07-01 12:34:57 UTC, daylight time in Central Europe

/// Text that compresses like a report page: UTF-16LE markup with a mark.
std::string Utf16Page(int seed, std::size_t units) {
    // Starts with the little-endian byte order mark.
    std::string page = "\xFF\xFE";
    const std::string line = "<tr><td>Content " + std::to_string(seed) + "</td><td>12 plays</td></tr>\r\n";
    // Appends whole lines until the size reaches units*2, so a page may run past that by up to one
    // line. Each character is followed by a zero byte, and the seed in the text makes every page
    // differ. For example, units=500 gives at least 1000 bytes of even length.
    while (page.size() < units * 2)
        for (char c : line)
            page += c, page += '\0';
    return page;
}

std::string NoiseBytes(std::size_t size, unsigned seed) {
    // Fixed seed: the same seed always gives the same bytes. About one byte in seven is arbitrary
    // and the rest come from a to d, so the data deflates only partly.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() % 7 == 0 ? random() : 'a' + random() % 4);
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes, std::time_t mtime = kSummerNoon) {
    // Parent folders are created, so names with subfolders can be written directly.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    // Access time ahead of now, so that reading the file does not move it (it is in the "UT" field).
    const timespec times[2] = {{std::time(nullptr) + 3600, 0}, {mtime, 0}};
    // The flags argument is 0, so a symbolic link at path is followed.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string JsonText(const std::string& text) {
    // Escapes only the quote and the backslash. Every other byte, UTF-8 sequences included, is
    // copied unchanged.
    std::string out = "\"";
    for (char c : text)
        out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// What zip_check.py is told to expect. It gets entries in archive order, with an empty source
// written as JSON null; the names that must be stored rather than deflated; whether data
// descriptors must be present; and the deep flag, which only the 65536-entry test turns off.
struct Expected {
    std::vector<std::pair<std::string, std::string>> entries;  // name, source ("" for none)
    std::vector<std::string> stored;
    bool descriptors = false;
    bool deep = true;
};

/// Python's zipfile (with the checks of zip_check.py), unzip -t and 7z t must all accept the archive.
void ExpectReadersAccept(const fs::path& archive, const Expected& expected, bool with7z = true) {
    // Builds the expectation as JSON, e.g. {"entries": [["a.txt", "/f/a.txt"], ["docs/", null]],
    // "stored": [], "descriptors": false, "deep": true}, and writes it beside the archive as
    // archive.json.
    std::string json = "{\"entries\": [";
    for (std::size_t i = 0; i < expected.entries.size(); ++i)
        json += (i ? ", [" : "[") + JsonText(expected.entries[i].first) + ", " +
                (expected.entries[i].second.empty() ? "null" : JsonText(expected.entries[i].second)) + "]";
    json += "], \"stored\": [";
    for (std::size_t i = 0; i < expected.stored.size(); ++i)
        json += (i ? ", " : "") + JsonText(expected.stored[i]);
    json += std::string("], \"descriptors\": ") + (expected.descriptors ? "true" : "false") +
            ", \"deep\": " + (expected.deep ? "true" : "false") + "}";
    const fs::path expectFile = archive.string() + ".json";
    std::ofstream(expectFile) << json;

    const auto python = RunCommand("/usr/bin/python3 " NORVALE_SOURCE_DIR "/tests/mailer/zip/zip_check.py " +
                                   ShellQuote(archive) + " " + ShellQuote(expectFile));
    // The script must print exactly ok; any other report shows up here as a mismatch.
    EXPECT_EQ(python.text, "ok\n");
    // With -tqq, unzip must exit 0 and print nothing at all.
    const auto unzip = RunCommand("unzip -tqq " + ShellQuote(archive));
    EXPECT_EQ(unzip.status, 0) << unzip.text;
    EXPECT_EQ(unzip.text, "");
    // The 7z check can be skipped by the caller. When it runs, it needs both the success line and
    // the absence of any WARNING.
    if (with7z) {
        const auto sevenZip = RunCommand("7z t -bd " + ShellQuote(archive));
        EXPECT_EQ(sevenZip.status, 0) << sevenZip.text;
        EXPECT_NE(sevenZip.text.find("Everything is Ok"), std::string::npos) << sevenZip.text;
        EXPECT_EQ(sevenZip.text.find("WARNING"), std::string::npos) << sevenZip.text;
    }
}

/// Runs the test in a zone with daylight time, so that local and universal times differ.
class ZoneGuard {
  public:
    // Setting TZ and then calling tzset makes later local-time conversions in this process use the
    // zone.
    explicit ZoneGuard(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Resets to UTC, not to whatever TZ held before the guard.
    ~ZoneGuard() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

class ZipWriterTest : public ::testing::Test {
  protected:
    // Initialized per test object, so each test gets its own folder.
    fs::path m_folder = test_support::FreshTestFolder("zip");
    ~ZipWriterTest() override { fs::remove_all(m_folder); }

    /// A report-shaped set of files; returns (archive name, path) in the order given.
    std::vector<std::pair<std::string, std::string>> ReportFiles() {
        // Names mix backslash separators, a UTF-8 name with non-ASCII letters, an empty file, an
        // upper-case .TGZ extension, and a 1 MiB file.
        const std::vector<std::pair<std::string, std::string>> files = {
            {"Report.html", Utf16Page(1, 3000)},
            {"Report_files\\bar.jpg", NoiseBytes(40000, 2)},
            {"Report_files\\C\xC3\xA9line \xC3\x9C"
             "ber.html",
             Utf16Page(3, 500)},
            {"empty.txt", ""},
            {"archive.TGZ", NoiseBytes(3000, 4)},
            {"workbook.xml", NoiseBytes(1 << 20, 5)},  // many blocks: written while it is deflated
        };
        std::vector<std::pair<std::string, std::string>> sources;
        for (const auto& [name, bytes] : files) {
            std::string relative = name;
            // On disk, backslashes become slashes, so the files sit in real subfolders. The
            // archive name keeps its backslashes and the writer is handed it as is.
            std::replace(relative.begin(), relative.end(), '\\', '/');
            WriteFile(m_folder / "src" / relative, bytes);
            sources.emplace_back(name, (m_folder / "src" / relative).string());
        }
        return sources;
    }

    // One ZipSource::File per pair, in the same order, with the archive name kept as given.
    static std::vector<ZipSource> AsSources(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<ZipSource> sources;
        for (const auto& [name, path] : files)
            sources.push_back(ZipSource::File(name, path));
        return sources;
    }
};

TEST_F(ZipWriterTest, ReportSetReadsCleanlyWithLocalDosTimesAndRealUnixTimes) {
    // In this zone, kSummerNoon is two hours ahead locally, so a mix-up between local DOS time and
    // UTC would show.
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const auto files = ReportFiles();
    const fs::path archive = m_folder / "report.zip";
    ZipArchiveHandle zip = ZipOpenForWriting(archive.string());
    ASSERT_TRUE(zip);
    // ZipAddEntries returns one result per source, in source order.
    for (ZRESULT result : ZipAddEntries(zip.get(), AsSources(files)))
        EXPECT_EQ(result, ZR_OK);
    ASSERT_EQ(ZipFinish(zip.get()), ZR_OK);

    Expected expected;
    for (auto [name, path] : files) {
        // The readers must see forward slashes where the given names had backslashes.
        std::replace(name.begin(), name.end(), '\\', '/');
        expected.entries.emplace_back(name, path);
    }
    // The test expects the empty file and the .TGZ file to be stored rather than deflated; every
    // other entry is deflated.
    expected.stored = {"empty.txt", "archive.TGZ"};
    ExpectReadersAccept(archive, expected);

    // An archive that needs no ZIP64 ends with the classic end record alone.
    const std::string bytes = test_support::ReadFileBytes(archive);
    // The classic end record without an archive comment is 22 bytes, and it must be the last thing
    // in the file.
    ASSERT_GT(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), std::string("PK\x05\x06"));
    EXPECT_EQ(bytes.find(std::string("PK\x06\x06")), std::string::npos);

    // Extracted files get the real modification time back.
    const auto unzip =
        RunCommand("unzip -qq -o " + ShellQuote(archive) + " -d " + ShellQuote(m_folder / "out"));
    ASSERT_EQ(unzip.status, 0) << unzip.text;
    struct stat info {};
    // The exact modification time must come back after extraction, which the DOS time alone, being
    // local, would not give.
    ASSERT_EQ(::stat((m_folder / "out/Report_files/bar.jpg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, kSummerNoon);
}

TEST_F(ZipWriterTest, EntriesDeflatedTogetherGiveTheBytesOfOneAtATime) {
    auto files = ReportFiles();
    // Forty pages of growing size, 200+50*i units, added after the report set so the batch holds
    // many small entries.
    for (int i = 0; i < 40; ++i) {
        const fs::path path = m_folder / "src" / ("page" + std::to_string(i) + ".html");
        WriteFile(path, Utf16Page(i, 200 + 50 * i));
        files.emplace_back(path.filename().string(), path.string());
    }
    auto pack = [&](bool together) {
        // 16 MiB of caller memory, enough for every entry, so no write fails.
        std::vector<char> buffer(16 << 20);
        ZipArchiveHandle zip = ZipOpenForWriting(buffer.data(), buffer.size());
        if (together) {
            // The batch call with its third argument of 2 must give exactly the bytes of adding
            // the same sources one by one.
            for (ZRESULT result : ZipAddEntries(zip.get(), AsSources(files), 2))
                EXPECT_EQ(result, ZR_OK);
        } else {
            for (const ZipSource& source : AsSources(files))
                EXPECT_EQ(ZipAddEntry(zip.get(), source), ZR_OK);
        }
        EXPECT_EQ(ZipFinish(zip.get()), ZR_OK);
        const char* data = nullptr;
        std::size_t size = 0;
        EXPECT_EQ(ZipGetMemory(zip.get(), &data, &size), ZR_OK);
        // ZipGetMemory gives the start of the caller's buffer and the number of bytes used, which
        // are copied here.
        return std::string(data, size);
    };
    const std::string together = pack(true);
    EXPECT_TRUE(together == pack(false));
    WriteFile(m_folder / "memory.zip", together);
    Expected expected;
    for (auto [name, path] : files) {
        std::replace(name.begin(), name.end(), '\\', '/');
        expected.entries.emplace_back(name, path);
    }
    // The 7z check is skipped for this archive; the other readers still run.
    ExpectReadersAccept(m_folder / "memory.zip", expected, false);
}

TEST_F(ZipWriterTest, OutputThatCannotSeekGetsDataDescriptors) {
    const auto files = ReportFiles();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string received;
    // Drains the pipe while the writer runs, so the writer never blocks on a full pipe.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
    });
    {
        ZipArchiveHandle zip = ZipOpenForWriting(ends[1]);
        ::close(ends[1]);
        ASSERT_TRUE(zip);
        for (ZRESULT result : ZipAddEntries(zip.get(), AsSources(files)))
            EXPECT_EQ(result, ZR_OK);
        EXPECT_EQ(ZipFinish(zip.get()), ZR_OK);
    }
    // Join only after the handle's scope has ended, or the reader would wait for end of file
    // forever.
    reader.join();
    ::close(ends[0]);
    WriteFile(m_folder / "piped.zip", received);
    Expected expected;
    for (auto [name, path] : files) {
        std::replace(name.begin(), name.end(), '\\', '/');
        expected.entries.emplace_back(name, path);
    }
    // Output that cannot seek cannot have sizes patched back into local headers, so the archive
    // must use data descriptors.
    expected.descriptors = true;
    ExpectReadersAccept(m_folder / "piped.zip", expected);
}

TEST_F(ZipWriterTest, RefusedAdditionsLeaveTheArchiveWhole) {
    WriteFile(m_folder / "a.txt", "alpha alpha alpha");
    const fs::path archive = m_folder / "refusals.zip";
    ZipArchiveHandle zip = ZipOpenForWriting(archive.string());
    ASSERT_TRUE(zip);
    const std::vector<ZipSource> sources = {
        ZipSource::File("missing.txt", (m_folder / "missing.txt").string()),
        ZipSource::File("", (m_folder / "a.txt").string()),
        ZipSource::File("bad\xC3(.txt", (m_folder / "a.txt").string()),
        ZipSource::File("a.txt", (m_folder / "a.txt").string()),
        ZipSource::File("folder", m_folder.string()),  // a folder read as a file
    };
    const std::vector<ZRESULT> results = ZipAddEntries(zip.get(), sources);
    // Each refusal is reported in the order of its source, and later sources still go in. A
    // missing file and a folder read as a file give ZR_NOFILE; an empty name and a name that is
    // not valid UTF-8 give ZR_ARGS.
    EXPECT_EQ(results, (std::vector<ZRESULT>{ZR_NOFILE, ZR_ARGS, ZR_ARGS, ZR_OK, ZR_NOFILE}));
    // A folder source appears in the archive as docs/, with no data.
    EXPECT_EQ(ZipAddEntry(zip.get(), ZipSource::Folder("docs")), ZR_OK);
    ASSERT_EQ(ZipFinish(zip.get()), ZR_OK);

    // The writer outlives its finish: a late addition is refused, not a use of freed memory.
    EXPECT_EQ(ZipAddEntry(zip.get(), ZipSource::File("a.txt", (m_folder / "a.txt").string())), ZR_ENDED);
    char text[80];
    // ZR_RECENT asks for the text of the most recent result, here the ZR_ENDED refusal.
    ZipResultText(ZR_RECENT, text, sizeof text);
    EXPECT_STREQ(text, "Caller: additions to the zip have already been ended");
    // A second finish is refused in the same way, not repeated.
    EXPECT_EQ(ZipFinish(zip.get()), ZR_ENDED);

    Expected expected;
    expected.entries = {{"a.txt", (m_folder / "a.txt").string()}, {"docs/", ""}};
    ExpectReadersAccept(archive, expected);
}

// Large files are read ahead on a thread of their own: an entry that ends early, on either side, stops it
// and leaves nothing of itself.
TEST_F(ZipWriterTest, LargeEntryEndingEarlyStopsItsReaderAndLeavesNothing) {
    WriteFile(m_folder / "large.xml", NoiseBytes(8 << 20, 12));
    WriteFile(m_folder / "after.txt", "after after after");

    // A read error: the descriptor is a large regular file, but not open for reading.
    const int writeOnly = ::open((m_folder / "large.xml").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writeOnly, 0);
    const fs::path archive = m_folder / "read-error.zip";
    {
        ZipArchiveHandle zip = ZipOpenForWriting(archive.string());
        ASSERT_TRUE(zip);
        const auto results =
            ZipAddEntries(zip.get(), {ZipSource::File("first.txt", (m_folder / "after.txt").string()),
                                      ZipSource::Handle("large.xml", writeOnly),
                                      ZipSource::File("after.txt", (m_folder / "after.txt").string())});
        // Only the unreadable entry fails, and the entries on either side are written normally.
        EXPECT_EQ(results, (std::vector<ZRESULT>{ZR_OK, ZR_READ, ZR_OK}));
        ASSERT_EQ(ZipFinish(zip.get()), ZR_OK);
    }
    ::close(writeOnly);
    Expected expected;
    expected.entries = {{"first.txt", (m_folder / "after.txt").string()},
                        {"after.txt", (m_folder / "after.txt").string()}};
    // The archive must hold only the two good entries, with nothing left over from the failed one.
    ExpectReadersAccept(archive, expected);

    // A write error while blocks are read ahead and waiting: the entry and the archive fail, nothing hangs.
    std::vector<char> small(256 << 10);
    // A 256 KiB buffer cannot hold 8 MiB of noise, so writing fails while read-ahead blocks are
    // still pending.
    ZipArchiveHandle memory = ZipOpenForWriting(small.data(), small.size());
    ASSERT_TRUE(memory);
    EXPECT_EQ(ZipAddEntry(memory.get(), ZipSource::File("large.xml", (m_folder / "large.xml").string())),
              ZR_WRITE);
    // After a write error every later addition gets ZR_FAILED, and finishing reports the original
    // ZR_WRITE.
    EXPECT_EQ(ZipAddEntry(memory.get(), ZipSource::File("after.txt", (m_folder / "after.txt").string())),
              ZR_FAILED);
    EXPECT_EQ(ZipFinish(memory.get()), ZR_WRITE);
}

TEST(ZipResultTextTest, TextsAreCutToTheBufferAndCountedWhole) {
    char text[7];
    // The return value counts the whole text, 52 characters here. The buffer of 7 receives 6 of
    // them and a terminating zero, giving Caller.
    EXPECT_EQ(ZipResultText(ZR_ENDED, text, sizeof text),
              std::strlen("Caller: additions to the zip have already been ended"));
    EXPECT_STREQ(text, "Caller");
    // An unknown code gets a fixed text, and a null buffer of size 0 only measures its length.
    EXPECT_EQ(ZipResultText(0x12345678, nullptr, 0), std::strlen("unknown zip result code"));
    char whole[64];
    ZipResultText(ZR_FLATE, whole, sizeof whole);
    EXPECT_STREQ(whole, "Zip-bug: an internal error during flation");
}

TEST_F(ZipWriterTest, OpeningAndWritingFailuresAreReportedAndStick) {
    // A failed open returns an empty handle, and its reason is read afterwards from ZipLastResult.
    EXPECT_FALSE(ZipOpenForWriting((m_folder / "no/such/folder/x.zip").string()));
    EXPECT_EQ(ZipLastResult(), ZR_NOFILE);
    EXPECT_FALSE(ZipOpenForWriting(nullptr, 0));
    EXPECT_EQ(ZipLastResult(), ZR_MEMSIZE);

    const std::string bytes = NoiseBytes(5000, 9);
    char small[200];
    ZipArchiveHandle memory = ZipOpenForWriting(small, sizeof small);
    ASSERT_TRUE(memory);
    // 5000 noise bytes cannot fit in 200 bytes, so the write fails and the failure sticks: even a
    // 10-byte entry then gives ZR_FAILED.
    EXPECT_EQ(ZipAddEntry(memory.get(), ZipSource::Memory("a.bin", bytes.data(), bytes.size())), ZR_WRITE);
    EXPECT_EQ(ZipAddEntry(memory.get(), ZipSource::Memory("b.bin", bytes.data(), 10)), ZR_FAILED);
    EXPECT_EQ(ZipFinish(memory.get()), ZR_WRITE);

    // A full disk shows when the buffered bytes reach it, at the latest when the archive is finished.
    ZipArchiveHandle full = ZipOpenForWriting(std::string("/dev/full"));
    ASSERT_TRUE(full);
    const ZRESULT added = ZipAddEntry(full.get(), ZipSource::Memory("a.bin", bytes.data(), bytes.size()));
    // Buffering may hide the failure during the addition, but never past ZipFinish.
    EXPECT_TRUE(added == ZR_OK || added == ZR_WRITE) << added;
    EXPECT_EQ(ZipFinish(full.get()), ZR_WRITE);

    const char* data = nullptr;
    std::size_t size = 0;
    // A file-backed archive has no memory to hand out, so ZipGetMemory refuses.
    EXPECT_EQ(ZipGetMemory(full.get(), &data, &size), ZR_NOTMMAP);
}

TEST_F(ZipWriterTest, MoreThan65535EntriesGetZip64EndRecords) {
    const fs::path archive = m_folder / "many.zip";
    ZipArchiveHandle zip = ZipOpenForWriting(archive.string());
    ASSERT_TRUE(zip);
    std::vector<ZipSource> sources;
    Expected expected;
    expected.deep = false;
    // 65536 entries, one more than a 16-bit count can hold. Names run from d/00000.txt to
    // d/65535.txt, and each entry is empty memory with no data pointer.
    for (int i = 0; i < 65536; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "d/%05d.txt", i);
        sources.push_back(ZipSource::Memory(name, nullptr, 0));
        expected.entries.emplace_back(name, "");
    }
    for (ZRESULT result : ZipAddEntries(zip.get(), sources))
        ASSERT_EQ(result, ZR_OK);
    ASSERT_EQ(ZipFinish(zip.get()), ZR_OK);
    ExpectReadersAccept(archive, expected);
}

TEST_F(ZipWriterTest, EntryAndOffsetsPastFourGiBGetZip64Fields) {
    const fs::path big = m_folder / "big.gz";  // stored: the data goes through as it is
    // 4 GiB plus 100 bytes: the entry's size, and the offset of the entry after it, both pass 32
    // bits.
    const std::uint64_t bigSize = (std::uint64_t{4} << 30) + 100;
    {
        std::ofstream(big, std::ios::binary).put('x');
        fs::resize_file(big, bigSize);  // sparse: reads as zeros
    }
    WriteFile(m_folder / "after.txt", "after after after");
    const fs::path archive = m_folder / "huge.zip";
    ZipArchiveHandle zip = ZipOpenForWriting(archive.string());
    ASSERT_TRUE(zip);
    const auto results =
        ZipAddEntries(zip.get(), {ZipSource::File("big.gz", big.string()),
                                  ZipSource::File("after.txt", (m_folder / "after.txt").string())});
    EXPECT_EQ(results, (std::vector<ZRESULT>{ZR_OK, ZR_OK}));
    ASSERT_EQ(ZipFinish(zip.get()), ZR_OK);
    fs::remove(big);

    const auto python = RunCommand(
        "/usr/bin/python3 -c 'import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "big, after = z.infolist()\n"
        "print(big.file_size, big.compress_type, after.header_offset > 2**32, z.read(after).decode())\n"
        "assert z.open(big).read(1 << 20) == b\"x\" + bytes((1 << 20) - 1)' " +
        ShellQuote(archive));
    // Expected output: the full size, compress type 0 (stored), an after.txt header offset above
    // 2**32, and its text. The assert in the script checks that the first MiB reads back as x
    // followed by zeros.
    EXPECT_EQ(python.text, std::to_string(bigSize) + " 0 True after after after\n");
}

}  // namespace
