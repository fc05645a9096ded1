// The statistics page end to end: a real Pexwell fed by playersim, a project on its folder, and the
// by-content preview's counts held against what playersim says it sent.
#include <QTreeWidget>

#include <map>

#include "desktop/ChartWidget.h"
#include "desktop/ReportPreview.h"
#include "desktop/StatisticsPage.h"
#include "profile/CProject.h"
#include "profile/CProjectLists.h"
#include "tests/desktop/ReportPagesTest.h"
#include "tests/service/PexwellHarness.h"
#include "tests/support/PlayersimSent.h"

namespace {

using namespace pexwell_test;

// Runs a Pexwell harness with QUILL_HOME set to a folder holding project "demo" on the service
// home, five players and eight contents.
class StatisticsEndToEnd : public PexwellFixture {
  protected:
    void SetUp() override {
        PexwellFixture::SetUp();
        fs::create_directories(QuillHome());
        ::setenv("QUILL_HOME", QuillHome().c_str(), 1);
        const std::string main = MainProfilePath(QuillHome().string());
        ASSERT_EQ(CProject().AddProject(main, {"demo", Home().string(), 15}), ProjectResult::Ok);
        std::vector<_HCONTENT> players;
        // SILENT is listed but playersim never sends from it, so its tally must stay empty.
        for (const char* host : {"UDP0001", "UDP0002", "UDP0003", "TCP0001", "SILENT"})
            players.push_back({host, "", "", ""});
        ASSERT_TRUE(CClientProfile().WriteProfile(ProfilePath(ProfileKind::Player), {}, players));
        std::vector<_CCONTENT> contents;
        for (int i = 1; i <= 8; ++i) {
            char name[32];
            // This builds spot01.mpg to spot08.mpg, with content ids SPOT1 to SPOT8.
            std::snprintf(name, sizeof name, "spot%02d.mpg", i);
            contents.push_back({"SPOT" + std::to_string(i), "agent", name, 0, ""});
        }
        ASSERT_TRUE(CContentProfile().WriteProfile(ProfilePath(ProfileKind::Content), {}, contents));
    }
    void TearDown() override {
        ::unsetenv("QUILL_HOME");
        PexwellFixture::TearDown();
    }

    fs::path QuillHome() const { return m_Root / "quill"; }
    std::string ProfilePath(ProfileKind kind) const {
        return ProfileFilePath(QuillHome().string(), "demo", kind);
    }
};

using test_support::AddSent;
using test_support::Sums;

TEST_F(StatisticsEndToEnd, TheByContentPreviewCountsWhatPlayersimSent) {
    StartReady("100000");  // everything stays buffered until the page asks for the flush
    // Per-file sums of plays and durations, taken from playersim's --report output.
    std::map<std::string, Sums> sent;
    // The UDP run uses three players sending 1500 plays each, and the TCP run one player sending
    // 1000.
    AddSent(RunPlayersim("--udp --port " + std::to_string(m_nUdpPort) +
                         " --players 3 --prefix UDP --count 1500 --rate 20000 --report"),
            sent);
    AddSent(RunPlayersim("--tcp --port " + std::to_string(m_nTcpPort) +
                         " --players 1 --prefix TCP --count 1000 --rate 20000 --seed 5 --report"),
            sent);
    ASSERT_EQ(sent.size(), 8u);

    CProjectLists lists(MainProfilePath(QuillHome().string()));
    lists.Load();
    ScriptedPrompts prompts;
    StatisticsPage page(lists, prompts);
    page.resize(800, 600);
    ShowActive(&page);
    page.PageShown();
    const QDate today = QDate::currentDate();
    // Yesterday 00:00 to today 23:59:59 covers plays sent just now, even when the run crosses
    // midnight.
    const ReportPeriod period{LocalSeconds(today.addDays(-1), 0, 0, 0), LocalSeconds(today, 23, 59, 59)};

    std::map<std::string, long long> shown;
    // Chart labels are content ids. The watcher must be armed before RunReport, which blocks while
    // the modal preview is open.
    WhenModalNamed("previewByFile", [&shown](QWidget* preview) {
        for (const CNSChartValue& item : static_cast<ReportPreview*>(preview)->Chart()->Model().Items())
            shown[item.label.toStdString()] = static_cast<long long>(item.value);
    });
    ASSERT_TRUE(page.RunReport(period, ReportChoiceDialog::Kind::ByFile));
    ASSERT_EQ(shown.size(), 8u);
    for (const ContentTally& tally : page.Tallies()) {
        const Sums expected = sent[tally.fileName];
        EXPECT_EQ(shown[tally.contentId], expected.plays) << tally.fileName;
        // Both the play count and the total duration must match what playersim reports.
        EXPECT_EQ((Sums{tally.playCount, tally.totalDuration}), expected) << tally.fileName;
        // The test expects the last player of each tally to be SILENT, with no plays.
        EXPECT_EQ(tally.players.back().plays.size(), 0u) << "SILENT sent nothing";
    }
    // A failed flush or read would have shown a message.
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('|').toStdString();
}

}  // namespace
