// quillreport end to end: a real Pexwell fed by playersim, the profile store written by its own classes,
// and the report's figures held against what playersim says it sent.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <ctime>
#include <map>

#include "platform/LocalTime.h"
#include "profile/CClientProfile.h"
#include "profile/CContentProfile.h"
#include "profile/CProject.h"
#include "profile/ProfilePaths.h"
#include "tests/service/PexwellHarness.h"
#include "tests/support/PlayersimSent.h"

namespace {

using namespace pexwell_test;

// status is quillreport's exit code, or -1 when the command could not be started or did not exit
// normally; err holds its standard error.
struct Outcome {
    int status = -1;
    std::string out, err;
};

using test_support::AddSent;
using test_support::Sums;

// SetUp builds a profile store under m_Root/quill with the project's own classes: "demo" gets a
// player profile and a content profile, "bare" gets none, so the refusal test can ask for a
// missing profile.
class Quillreport : public PexwellFixture {
  protected:
    void SetUp() override {
        PexwellFixture::SetUp();
        fs::create_directories(QuillHome());
        std::string mainProfile = MainProfilePath(QuillHome().string());
        ASSERT_EQ(CProject().AddProject(mainProfile, {"demo", Home().string(), 15}), ProjectResult::Ok);
        ASSERT_EQ(CProject().AddProject(mainProfile, {"bare", Home().string(), 15}), ProjectResult::Ok);

        // Six hosts carry the names playersim builds from its prefixes (UDP0001 to UDP0004,
        // TCP0001 and TCP0002, from --first 1); SILENT never sends.
        std::vector<_HCONTENT> players;
        for (const char* host : {"UDP0001", "UDP0002", "UDP0003", "UDP0004", "TCP0001", "TCP0002", "SILENT"})
            players.push_back({host, "Hall", "", ""});
        ProfileSummary playerSummary{"", 1, 3, "Place", "", ""};
        ASSERT_TRUE(CClientProfile().WriteProfile(
            ProfileFilePath(QuillHome().string(), "demo", ProfileKind::Player), playerSummary, players));
        std::vector<_CCONTENT> contents;
        // spot01.mpg to spot08.mpg match the file names of playersim's default contents once
        // folders are dropped, as AddSent does.
        for (int i = 1; i <= 8; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "spot%02d.mpg", i);
            contents.push_back({"SPOT" + std::to_string(i), "agent", name, 0, "spot"});
        }
        // A content that no player ever plays, so its CSV row must stay all zero.
        contents.push_back({"IDLE", "agent", "idle.mpg", 0, "never played"});
        ProfileSummary contentSummary{"demo", 1, 1, "Note", "", ""};
        ASSERT_TRUE(CContentProfile().WriteProfile(
            ProfileFilePath(QuillHome().string(), "demo", ProfileKind::Content), contentSummary, contents));
    }

    fs::path QuillHome() const { return m_Root / "quill"; }
    fs::path ReportFolder() const { return m_Root / "report"; }

    // popen captures only standard output, so standard error goes to a file; arguments are pasted
    // into a shell command unchanged, which is why callers wrap paths in single quotes.
    Outcome Quill(const std::string& args) {
        fs::path err = m_Root / "quillreport.err";
        std::string command = "env QUILL_HOME='" + QuillHome().string() + "' NORVALE_REGISTRY_ROOT='" +
                              Registry().string() + "' " + NORVALE_BIN_DIR + "/quillreport " + args + " 2>'" +
                              err.string() + "'";
        Outcome run;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
                run.out.append(buffer, n);
            int status = ::pclose(pipe);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        run.err = ReadFileBytes(err);
        return run;
    }

    // Today's local date shifted by `offset` seconds: Day(-86400) is yesterday's date.
    static std::string Day(std::int64_t offset) {
        return platform::FormatLocalTime("%Y-%m-%d", static_cast<std::int64_t>(std::time(nullptr)) + offset);
    }
};

TEST_F(Quillreport, FiguresEqualWhatPlayersimSent) {
    StartReady("100000");  // everything stays buffered until quillreport asks for the flush
    std::map<std::string, Sums> sent;
    AddSent(RunPlayersim("--udp --port " + std::to_string(m_nUdpPort) +
                         " --players 4 --prefix UDP --count 3000 --rate 20000 --report"),
            sent);
    AddSent(RunPlayersim("--tcp --port " + std::to_string(m_nTcpPort) +
                         " --players 2 --prefix TCP --count 2000 --rate 20000 --seed 3 --report"),
            sent);
    // All eight default contents must have been played at least once across both runs for the
    // per-file comparison below to cover them.
    ASSERT_EQ(sent.size(), 8u);
    // Confirms the buffering held: no billing line exists before quillreport runs.
    EXPECT_EQ(CountLines("billing"), 0u);

    std::string csv = (ReportFolder() / "figures.csv").string();
    Outcome run = Quill("--project demo --from " + Day(-86400) + " --to " + Day(0) + " --out '" +
                        ReportFolder().string() + "' --csv '" + csv + "'");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Report: " + (ReportFolder() / "Report.html").string()), std::string::npos)
        << run.out;

    // CSV: header, then ID, file name, plays, seconds, plays per player.
    std::stringstream rows(ReadFileBytes(csv));
    std::string line;
    ASSERT_TRUE(std::getline(rows, line));
    // Rows end in "\r\n" and getline keeps the "\r"; the player columns follow the player
    // profile's order.
    EXPECT_EQ(line,
              "Content ID,Filename,Plays,Seconds,UDP0001,UDP0002,UDP0003,UDP0004,TCP0001,TCP0002,SILENT\r");
    std::map<std::string, Sums> reported;
    long long total = 0;
    while (std::getline(rows, line)) {
        std::vector<std::string> fields;
        // Drops the trailing "\r" before splitting on commas.
        std::stringstream cells(line.substr(0, line.size() - 1));
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell);
        // Eleven fields: ID, file name, plays, seconds and the seven players.
        ASSERT_EQ(fields.size(), 11u) << line;
        Sums sums{std::stoll(fields[2]), std::stoll(fields[3])};
        long long perPlayer = 0;
        for (std::size_t i = 4; i < fields.size(); ++i)
            perPlayer += std::stoll(fields[i]);
        EXPECT_EQ(perPlayer, sums.plays) << line;
        // Column 10 is SILENT, the last player in the profile.
        EXPECT_EQ(fields[10], "0") << "SILENT sent nothing";
        total += sums.plays;
        // idle.mpg is kept out of `reported` because playersim never names it, so `sent` has only
        // the eight spots.
        if (fields[1] == "idle.mpg")
            EXPECT_EQ(sums, Sums{}) << line;
        else
            reported[fields[1]] = sums;
    }
    EXPECT_EQ(reported, sent);

    // The documents hold the same total, and the images were drawn.
    std::string page = ReadFileBytes(ReportFolder() / "Report.html");
    // The page is searched for the text with a NUL byte after every character, which is how
    // two-byte little-endian text stores plain ASCII.
    std::string totalCell;
    for (char c : "<td>Total:</td>\n\t\t\t\t<td>" + std::to_string(total) + "</td>")
        totalCell += std::string(1, c) + '\0';
    totalCell.resize(totalCell.size() - 2);  // the terminating NUL of the literal
    EXPECT_NE(page.find(totalCell), std::string::npos);
    // "BM" is the signature at the start of a BMP file.
    for (const char* image : {"Report_files/bar.bmp", "Report_files/pie.bmp"})
        EXPECT_EQ(ReadFileBytes(ReportFolder() / image).substr(0, 2), "BM") << image;
    // The first content's sheet, named after its ID SPOT1.
    EXPECT_TRUE(fs::exists(ReportFolder() / "SPOT1.xls"));

    // By time, in hours: the same figures go through the timelines.
    run =
        Quill("--project demo --from " + Day(0) + " --to " + Day(0) +
              " --by time --unit hour --bucket 6 --measure duration --out '" + ReportFolder().string() + "'");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadFileBytes(ReportFolder() / "Report_files/SPOT1_pie.bmp").substr(0, 2), "BM");

    // The status text: the players that sent today are listed with their log time.
    run = Quill("--project demo --status --out '" + ReportFolder().string() + "'");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string status = ReadFileBytes(ReportFolder() / "StatusReport.txt");
    // rfind(..., 0) == 0 is a starts-with test; 7 is every player in the profile, whether it sent
    // or not.
    EXPECT_EQ(status.rfind("Connection Summary:\r\nNumber of Players : 7\r\n", 0), 0u) << status;
    // SILENT, which sent nothing, is listed as a disconnected player with its second profile
    // field, "Hall".
    EXPECT_NE(status.find("Disconnected player 1 : SILENT Hall   \r\n"), std::string::npos) << status;
}

// Each bad command line must exit with 2, name its reason on standard error, and create neither
// the report folder nor the CSV file.
TEST_F(Quillreport, BadInputIsRefusedAndWritesNothing) {
    struct Case {
        std::string args;
        std::string message;
    };
    std::string today = Day(0), yesterday = Day(-86400);
    // --bucket 8785 is one hour more than 366 days of 24 hours; 2009-01-01 to 2010-01-05 spans
    // more than 366 days.
    const Case cases[] = {
        {"--project nosuch --from " + today + " --to " + today, "Invalid project name"},
        {"--project bare --from " + today + " --to " + today, "Missing profile: "},
        {"--project demo --from " + today + " --to " + yesterday, "Incorrect period."},
        {"--project demo --from 2009-01-01 --to 2010-01-05", "The maximum period of report is 366 days."},
        {"--project demo --from " + today + " --to " + today + " --by time --bucket 0", "Incorrect period."},
        {"--project demo --from " + today + " --to " + today + " --by time --bucket 8785",
         "Incorrect period."},
        {"--project demo --from 2010-02-30 --to " + today, "Incorrect date: 2010-02-30"},
        {"--project demo --from " + today + "T24:00 --to " + today, "Incorrect date"},
        {"--project demo --from " + today + " --to " + today + " --by sideways",
         "--by takes content or time"},
        {"--from " + today + " --to " + today, "--project is required"},
    };
    for (const Case& c : cases) {
        Outcome run = Quill(c.args + " --out '" + ReportFolder().string() + "' --csv '" +
                            (m_Root / "x.csv").string() + "'");
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
        EXPECT_FALSE(fs::exists(ReportFolder())) << c.args;
        EXPECT_FALSE(fs::exists(m_Root / "x.csv")) << c.args;
    }
    // Asking for an unknown project must not create its folder in the store.
    EXPECT_FALSE(fs::exists(QuillHome() / "project/nosuch")) << "the profile store is only read";
    EXPECT_FALSE(fs::exists(QuillHome() / "project/bare/client_profile.ini"));
}

}  // namespace
