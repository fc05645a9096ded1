// The statistics page: choosing players, contents and agents, the period checks of "Choose Time
// Interval", and the read behind the progress window with its cancel.
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "desktop/ChartWidget.h"
#include "desktop/ReportPreview.h"
#include "desktop/ReportTexts.h"
#include "desktop/StatisticsPage.h"
#include "platform/Registry.h"
#include "profile/CProject.h"
#include "tests/desktop/ReportPagesTest.h"
#include "tests/report/BillingTree.h"

namespace {

using report_test::DayFolder;
using report_test::Line;
using report_test::Local;
using report_test::PutFile;

class StatisticsPageTest : public QuillmarkTest {
  protected:
    void SetUp() override {
        QuillmarkTest::SetUp();
        // The period covers 2024-05-01 and 2024-05-02, matching the billing day folders written
        // below.
        m_Period = {Local(2024, 5, 1), Local(2024, 5, 2, 23, 59, 59)};
    }
    void TearDown() override {
        // The page holds the lists and the prompts, so it is destroyed before the base teardown.
        m_pPage.reset();
        QuillmarkTest::TearDown();
    }

    // Both projects use this one service folder, so they read the same billing files.
    std::string Service() const { return At("service"); }

    /// Alpha: players h1..h3, contents c1..c3 of agent "ag1" and c4 of "ag2"; Beta: one content of "other".
    void WriteProjects() {
        const std::string main = MainProfile();
        ASSERT_EQ(CProject().AddProject(main, {"Alpha", Service(), 15}), ProjectResult::Ok);
        ASSERT_EQ(CProject().AddProject(main, {"Beta", Service(), 15}), ProjectResult::Ok);
        // The test expects this header to give the player column titles "Site" and
        // "Description-2".
        ASSERT_TRUE(CClientProfile().WriteProfile(
            ProfileFile("Alpha", ProfileKind::Player), {"", 1, 3, "Site", "", ""},
            {{"h1", "a", "", ""}, {"h2", "b", "", ""}, {"h3", "c", "", ""}}));
        ASSERT_TRUE(CContentProfile().WriteProfile(ProfileFile("Alpha", ProfileKind::Content),
                                                   {"Alpha", 1, 1, "", "", ""},
                                                   {{"c1", "ag1", "one.mp4", 0, ""},
                                                    {"c2", "ag1", "two.mp4", 0, ""},
                                                    {"c3", "ag1", "three.mp4", 0, ""},
                                                    {"c4", "ag2", "four.mp4", 0, ""}}));
        ASSERT_TRUE(CClientProfile().WriteProfile(ProfileFile("Beta", ProfileKind::Player), {},
                                                  {{"h1", "", "", ""}}));
        ASSERT_TRUE(CContentProfile().WriteProfile(ProfileFile("Beta", ProfileKind::Content), {},
                                                   {{"b1", "other", "one.mp4", 0, ""}}));
        // Plays on 2024-05-01: h1 plays one.mp4 twice and three.mp4 once, h2 two.mp4 once, h3 one.mp4 once.
        const std::string day = "billing/" + DayFolder(2024, 5, 1) + "/";
        // Each line holds a time and "BILLING: file;seconds". Per content of Alpha: one.mp4 3
        // plays, two.mp4 1, three.mp4 1.
        PutFile(Service(), day + "h1.txt",
                Line("08:00:00", "BILLING: one.mp4;10") + Line("09:00:00", "BILLING: one.mp4;10") +
                    Line("10:00:00", "BILLING: three.mp4;30"));
        PutFile(Service(), day + "h2.txt", Line("08:00:00", "BILLING: two.mp4;20"));
        PutFile(Service(), day + "h3.txt", Line("08:00:00", "BILLING: one.mp4;10"));
    }

    // This must run after WriteProjects so the lists load the projects; PageShown fills the agent,
    // player and content lists.
    void OpenPage() {
        LoadLists();
        m_pPage = std::make_unique<StatisticsPage>(*m_pLists, m_Prompts);
        m_pPage->resize(800, 600);
        ShowActive(m_pPage.get());
        m_pPage->PageShown();
        m_pPlayers = Find<QTreeWidget>(m_pPage.get(), "statsPlayers");
        m_pContents = Find<QTreeWidget>(m_pPage.get(), "statsContents");
        m_pAgent = Find<QComboBox>(m_pPage.get(), "statsAgent");
    }

    /// Runs a by-content report and returns the chart's (label, value) pairs; empty when no preview came.
    std::vector<std::pair<QString, double>> ReportByFile() {
        std::vector<std::pair<QString, double>> shown;
        // The watcher is armed before RunReport because the report blocks while the modal preview
        // is open; if no preview opens, the watcher fails the test after 20 s.
        WhenModalNamed("previewByFile", [&shown](QWidget* preview) {
            for (const CNSChartValue& item : static_cast<ReportPreview*>(preview)->Chart()->Model().Items())
                shown.emplace_back(item.label, item.value);
        });
        m_pPage->RunReport(m_Period, ReportChoiceDialog::Kind::ByFile);
        return shown;
    }

    // The order of the given rows does not matter: the report follows the list order, not the
    // selection order.
    static void SelectRows(QTreeWidget* list, std::initializer_list<int> rows) {
        list->clearSelection();
        for (int row : rows)
            list->topLevelItem(row)->setSelected(true);
    }

    ReportPeriod m_Period;
    std::unique_ptr<StatisticsPage> m_pPage;
    QTreeWidget* m_pPlayers = nullptr;
    QTreeWidget* m_pContents = nullptr;
    QComboBox* m_pAgent = nullptr;
};

using Shown = std::vector<std::pair<QString, double>>;

TEST_F(StatisticsPageTest, WithoutProjectsReportAsksForOne) {
    OpenPage();
    Find<QPushButton>(m_pPage.get(), "statsReport")->click();
    // The click must show only the create-a-project message.
    EXPECT_EQ(m_Prompts.shown, QStringList{qmtext::kCreateProjectFirst});
}

TEST_F(StatisticsPageTest, TheSelectedRowsOrEveryRowAreReportedInListOrder) {
    WriteProjects();
    OpenPage();
    // ag1 comes first, so only c1 to c3 are listed and c4 of ag2 is hidden.
    ASSERT_EQ(m_pAgent->currentText(), "ag1");
    ASSERT_EQ(m_pContents->topLevelItemCount(), 3);
    EXPECT_EQ(m_pPlayers->headerItem()->text(1), "Site");
    EXPECT_EQ(m_pPlayers->headerItem()->text(2), "Description-2");
    EXPECT_EQ(m_pContents->headerItem()->text(3), "Description-1");

    // one.mp4 has h1's 2 plays plus h3's 1, giving 3.
    EXPECT_EQ(ReportByFile(), (Shown{{"c1", 3}, {"c2", 1}, {"c3", 1}})) << "nothing selected: all";

    SelectRows(m_pContents, {2, 0});
    // Rows {2, 0} come out in list order, c1 then c3.
    EXPECT_EQ(ReportByFile(), (Shown{{"c1", 3}, {"c3", 1}}));
    SelectRows(m_pPlayers, {0, 1});
    // With players h1 and h2 selected, h3's play of one.mp4 drops out, leaving 2.
    EXPECT_EQ(ReportByFile(), (Shown{{"c1", 2}, {"c3", 1}}));
    // The tallies hold only the two selected players.
    ASSERT_EQ(m_pPage->Tallies().front().players.size(), 2u);

    // Sorting by the file name column reorders the list, and the report follows the list order.
    m_pContents->clearSelection();
    m_pPlayers->clearSelection();
    // Sorted by file name the list becomes one.mp4, three.mp4, two.mp4, so the report order is c1,
    // c3, c2.
    m_pContents->sortItems(1, Qt::AscendingOrder);
    EXPECT_EQ(ReportByFile(), (Shown{{"c1", 3}, {"c3", 1}, {"c2", 1}}));
}

TEST_F(StatisticsPageTest, ReportRunsTheChoiceTheReadAndTheChosenPreview) {
    WriteProjects();
    OpenPage();
    QString previewName;
    int buckets = -1;
    // The preview watcher is armed inside the choice dialog's callback, before accept, because the
    // read and the preview follow from that accept.
    WhenModal([&](QDialog* dialog) {
        auto* choice = static_cast<ReportChoiceDialog*>(dialog);
        EXPECT_EQ(choice->windowTitle(), qmtext::kChooseInterval);
        // The dialog's default end hour is 23.
        EXPECT_EQ(Find<QComboBox>(choice, "toHour")->currentText(), "23");
        choice->SetRange(QDate(2024, 5, 1), 0, 0, QDate(2024, 5, 2), 23, 59);
        WhenModalNamed("previewByTime", [&](QWidget* preview) {
            previewName = preview->objectName();
            buckets = static_cast<int>(static_cast<ReportPreview*>(preview)->Chart()->Model().Items().size());
        });
        choice->accept();
    });
    Find<QPushButton>(m_pPage.get(), "statsReport")->click();
    EXPECT_EQ(previewName, "previewByTime");
    // Two days in day buckets give 2 buckets.
    EXPECT_EQ(buckets, 2);
}

TEST_F(StatisticsPageTest, PeriodChecksOfTheChoiceDialog) {
    struct Case {
        const char* name;
        QDate from;
        int fromHour, fromMinute;
        QDate to;
        int toHour, toMinute;
        const char* message;  // nullptr: accepted
    };
    // 2010 is not a leap year, so 2010-01-01 to 2011-01-02 is 366 days counted inclusively and
    // accepted; reaching 2011-01-03 even at 00:00 is refused.
    const Case cases[] = {
        {"same minute", QDate(2010, 3, 5), 8, 30, QDate(2010, 3, 5), 8, 30, nullptr},
        {"366 days", QDate(2010, 1, 1), 0, 0, QDate(2011, 1, 2), 23, 59, nullptr},
        {"367 days", QDate(2010, 1, 1), 0, 0, QDate(2011, 1, 3), 0, 0,
         "The maximum period of report is 366 days."},
        {"reversed", QDate(2010, 3, 5), 8, 31, QDate(2010, 3, 5), 8, 30, "Incorrect period."},
    };
    for (const Case& c : cases) {
        m_Prompts.shown.clear();
        ReportChoiceDialog dialog(m_Prompts);
        dialog.SetRange(c.from, c.fromHour, c.fromMinute, c.to, c.toHour, c.toMinute);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.message == nullptr) << c.name;
        EXPECT_EQ(m_Prompts.shown, c.message ? QStringList{c.message} : QStringList{}) << c.name;
    }
    ReportChoiceDialog same(m_Prompts);
    same.SetRange(QDate(2010, 3, 5), 8, 30, QDate(2010, 3, 5), 8, 30);
    // A range of one minute spans that whole minute: its end is second 59.
    EXPECT_EQ(same.Period().start, Local(2010, 3, 5, 8, 30, 0));
    EXPECT_EQ(same.Period().end, Local(2010, 3, 5, 8, 30, 59));

    // A week over the spring change in a POSIX zone: the bounds are the local clock times.
    report_test::ScopedTimeZone zone(report_test::kCentralEurope);
    ReportChoiceDialog week(m_Prompts);
    week.ApplyPreset(ReportChoiceDialog::Preset::LastSevenDays, QDate(2010, 3, 31));
    EXPECT_EQ(week.Period().start, Local(2010, 3, 25, 0, 0, 0));
    EXPECT_EQ(week.Period().end, Local(2010, 3, 31, 23, 59, 59));
    EXPECT_EQ(week.Period().end - week.Period().start, 7 * 86400 - 3600 - 1);
    ReportChoiceDialog month(m_Prompts);
    month.ApplyPreset(ReportChoiceDialog::Preset::LastMonth, QDate(2010, 3, 31));
    // The last month before 2010-03-31 is February, which has 28 days in 2010.
    EXPECT_EQ(month.Period().start, Local(2010, 2, 1, 0, 0, 0));
    EXPECT_EQ(month.Period().end, Local(2010, 2, 28, 23, 59, 59));
}

TEST_F(StatisticsPageTest, AnAgentMissingFromTheNewProjectFallsBackToItsFirst) {
    WriteProjects();
    OpenPage();
    // Index 1 is ag2, which has only c4.
    m_pAgent->setCurrentIndex(1);
    ASSERT_EQ(m_pContents->topLevelItemCount(), 1);
    m_pPage->PageHidden();
    m_pPage->PageShown();
    EXPECT_EQ(m_pAgent->currentText(), "ag2") << "remembered across hide and show";
    // Beta has only agent "other", so the remembered ag2 is missing there and the agent falls back
    // to Beta's first.
    Find<QComboBox>(m_pPage.get(), "statsProject")->setCurrentIndex(1);
    EXPECT_EQ(m_pAgent->currentText(), "other");
    EXPECT_EQ(m_pContents->topLevelItem(0)->text(0), "b1");
}

TEST_F(StatisticsPageTest, CancelDuringTheHandshakeOrInsideALargeFileShowsNoPreview) {
    WriteProjects();
    // h1's file of the second day is large, so that the read is still inside it when Cancel comes.
    std::string big;
    // 400000 lines make h1's second-day file large enough that the read is still inside it when
    // Cancel comes.
    for (int i = 0; i < 400000; ++i)
        big += Line("12:00:00", "BILLING: one.mp4;10");
    PutFile(Service(), "billing/" + DayFolder(2024, 5, 2) + "/h1.txt", big);
    OpenPage();

    // The IsRunning value written under this key decides whether the page waits on the handshake.
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create(platform::kHiveLocalMachine, "SOFTWARE\\Norvale\\Pexwell\\Event"));
    for (bool handshake : {true, false}) {
        // A running service that never answers keeps the handshake polling for about a second.
        key.WriteDword("IsRunning", handshake ? 1 : 0);
        FlushHandshake slow;
        // Polling every 50 ms stretches the handshake so that the Escape at 100 ms lands while it
        // is still running.
        slow.interval = std::chrono::milliseconds(50);
        m_pPage->SetFlushHandshake(slow);
        // A 5 ms timer counts event-loop turns; more than 3 ticks show the window kept answering
        // during the handshake.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        WhenModalNamed("progress", [&](QWidget* progress) {
            // With the handshake, the Escape comes after 100 ms, while polling is still under way;
            // without it, the Escape comes after 1 ms, during the large file's read.
            QTest::qWait(handshake ? 100 : 1);
            QTest::keyClick(progress, Qt::Key_Escape);
        });
        // A cancelled report must return false and show no preview.
        EXPECT_FALSE(m_pPage->RunReport(m_Period, ReportChoiceDialog::Kind::ByFile)) << handshake;
        if (handshake)
            EXPECT_GT(ticks, 3) << "the window answered while the handshake ran";
        EXPECT_TRUE(m_pPage->findChildren<ReportPreview*>().isEmpty());
        // The Report button must be usable again after the cancel.
        EXPECT_TRUE(Find<QPushButton>(m_pPage.get(), "statsReport")->isEnabled());
    }
}

}  // namespace
