/*
 * Tests PackReportFolder: which files in the temp folder go into report.zip and in what order,
 * plus two failures. An archive whose folder is missing gives ArchiveFailure, and an archive that
 * cannot be written whole is deleted.
 */
#include "mailer/PackReportFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <random>

#include "tests/mailer/MailerFixture.h"
#include "tests/support/CommandOutput.h"

using namespace mailer_test;

namespace {

class PackReportFolderTest : public MailerFixture {
  protected:
    fs::path Temp() const { return m_folder / "quilltemp"; }
    fs::path Archive() const { return Temp() / "report.zip"; }
};

// Only the top-level .xls and .html files and the files directly inside Report_files are packed,
// in name order. The status text, the older Report.ZIP, the deeper folder and the symlink to a
// file outside are left out.
TEST_F(PackReportFolderTest, PacksTheRegularReportFilesInNameOrder) {
    WriteText(Temp() / "Report.html", "report");
    WriteText(Temp() / "C2.xls", "workbook 2");
    WriteText(Temp() / "C1.xls", "workbook 1");
    WriteText(Temp() / "STATUSREPORT.TXT", "status goes as its own attachment");
    WriteText(Temp() / "Report.ZIP", "an older archive");
    WriteText(Temp() / "Report_files/C1_bar.jpg", "jpeg");
    WriteText(Temp() / "Report_files/C1.html", "page");
    WriteText(Temp() / "Report_files/deeper/x.html", "not packed: a folder below");
    WriteText(m_folder / "secret.txt", "outside");
    fs::create_symlink(m_folder / "secret.txt", Temp() / "Report_files/link.html");

    ASSERT_TRUE(PackReportFolder(m_context, Archive().string(), Temp().string()));
    // Python's zipfile lists the archive's entry names, joined by spaces.
    const auto listing = test_support::RunCommand(
        "/usr/bin/python3 -c 'import sys, zipfile; print(\" "
        "\".join(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
        test_support::ShellQuote(Archive()));
    EXPECT_EQ(listing.text, "C1.xls C2.xls Report.html Report_files/C1.html Report_files/C1_bar.jpg\n");
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(m_context.outcome, RunOutcome::Ok);
}

TEST_F(PackReportFolderTest, ArchiveThatCannotBeMadeWholeIsDeleted) {
    EXPECT_FALSE(PackReportFolder(m_context, (m_folder / "missing/report.zip").string(), Temp().string()));
    EXPECT_EQ(Console(), "Error occurred when creating zip file \"" +
                             (m_folder / "missing/report.zip").string() + "\".\n");
    EXPECT_EQ(m_context.outcome, RunOutcome::ArchiveFailure);

    // A file system that refuses to grow the archive (a file size limit stands in for a full disk).
    std::mt19937 random(3);
    std::string noise(256 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    WriteText(Temp() / "C1.xls", noise);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool packed = PackReportFolder(m_context, Archive().string(), Temp().string());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(packed);
    // The partly written archive must be removed, not left behind.
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_NE(RunLogText().find("ZRESULT Code: 0x00000400.\"Error writing to file\"."), std::string::npos)
        << RunLogText();
}

}  // namespace
