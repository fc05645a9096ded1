// The player status page: the list and summary of a day, the period field, the refresh on a worker with
// stale results dropped, search and the text export.
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "desktop/QuillmarkTexts.h"
#include "desktop/ReportTexts.h"
#include "desktop/StatusPage.h"
#include "platform/Registry.h"
#include "profile/CProject.h"
#include "tests/desktop/ReportPagesTest.h"
#include "tests/report/BillingTree.h"

namespace {

using report_test::DayFolder;
using report_test::Local;
using report_test::PutFile;

// Fixture for the status page. SetUp registers project "Alpha" with its working folder at
// At("service") and a stored period of 15, writes a player profile with hosts h1, h2 and h3, and
// writes a last-visit file for 2024-05-01.
class StatusPageTest : public QuillmarkTest {
  protected:
    // The ASSERTs stop the fixture's set-up if the project or the profile cannot be written, so no
    // test body runs on a half-made store.
    void SetUp() override {
        QuillmarkTest::SetUp();
        const std::string main = MainProfile();
        ASSERT_EQ(CProject().AddProject(main, {"Alpha", At("service"), 15}), ProjectResult::Ok);
        ASSERT_TRUE(CClientProfile().WriteProfile(
            ProfileFile("Alpha", ProfileKind::Player), {"", 1, 3, "Site", "", ""},
            {{"h1", "north", "", ""}, {"h2", "south", "", ""}, {"h3", "east", "", "lobby"}}));
        // h1 is keyed in another letter case; h2 is not in the file.
        PutFile(At("service"), "log/" + DayFolder(2024, 5, 1) + "/LAST_VISIT.TXT",
                "[last_visit]\r\nH1=09:50:00\r\nh3=08:00:00\r\n");
    }
    // The page is destroyed before the base teardown. As the closing test shows, this joins any
    // running refresh worker.
    void TearDown() override {
        m_pPage.reset();
        QuillmarkTest::TearDown();
    }

    // Order matters here. The lists are loaded before the page takes *m_pLists, and the clock and
    // the day are set before the page is shown, so the first refresh uses 10:00 on 2024-05-01.
    // Settle then waits until that refresh has ended.
    void OpenPage() {
        LoadLists();
        m_pPage = std::make_unique<StatusPage>(*m_pLists, m_Prompts);
        m_pPage->SetNow([] { return Local(2024, 5, 1, 10, 0, 0); });
        m_pPage->SetDay(QDate(2024, 5, 1));
        m_pPage->resize(1000, 600);
        ShowActive(m_pPage.get());
        m_pPage->PageShown();
        m_pList = Find<QTreeWidget>(m_pPage.get(), "statusList");
        m_pPeriod = Find<QLineEdit>(m_pPage.get(), "statusPeriod");
        Settle();
    }

    // WaitUntil's limit is its own. If the page is still refreshing when the limit is reached, the
    // ASSERT fails the calling test.
    void Settle() {
        ASSERT_TRUE(WaitUntil([this] { return !m_pPage->Refreshing(); }));
    }

    /// Each row as "<mark>|<host>|<log time>", the mark "C" for connected and "D" otherwise.
    QStringList Rows() const {
        // The connected mark is a cell holding two spaces. For example, h2 has no last-visit
        // entry, so its row reads "D|h2|".
        QStringList rows;
        for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = m_pList->topLevelItem(i);
            rows << QString("%1|%2|%3")
                        .arg(row->text(0) == "  " ? "C" : "D", row->text(1), row->text(2).trimmed());
        }
        return rows;
    }

    // Reads the first column of the "statusSummary" tree's top-level items.
    QStringList Summary() const {
        QStringList lines;
        auto* summary = m_pPage->findChild<QTreeWidget*>("statusSummary");
        for (int i = 0; i < summary->topLevelItemCount(); ++i)
            lines << summary->topLevelItem(i)->text(0);
        return lines;
    }

    std::unique_ptr<StatusPage> m_pPage;
    QTreeWidget* m_pList = nullptr;
    QLineEdit* m_pPeriod = nullptr;
};

// With the clock at 10:00 and a 15-minute period, h1 was seen at 09:50, 10 minutes before, so it
// is connected. This holds even though the file keys it as "H1". h3 was seen at 08:00, 120 minutes
// before, so it is disconnected, and h2 is missing from the file.
TEST_F(StatusPageTest, TheListShowsEachPlayerWithItsMarkTimeAndTheSummary) {
    OpenPage();
    EXPECT_EQ(m_pPeriod->text(), "15");
    EXPECT_EQ(Rows(), (QStringList{"C|h1|09:50:00", "D|h2|", "D|h3|08:00:00"}));
    EXPECT_EQ(m_pList->headerItem()->text(3), "Site");
    EXPECT_EQ(m_pList->headerItem()->text(5), "Description-3");
    // Each disconnected line is the host followed by its three profile fields, each field followed
    // by one space. So h2 with "south", "" and "" gives "h2 south   ".
    EXPECT_EQ(Summary(), (QStringList{"Number of Players : 3", "Number of disconnected players : 2",
                                      "Disconnected player 1 : h2 south   ",
                                      "Disconnected player 2 : h3 east  lobby "}));

    // A day without a last-visit file: everyone disconnected, no times.
    m_pPage->SetDay(QDate(2024, 5, 2));
    // SetDay starts a new refresh, so the rows are read only after it has settled.
    Settle();
    EXPECT_EQ(Rows(), (QStringList{"D|h1|", "D|h2|", "D|h3|"}));
}

// The period typed in the field is either stored into the project's content_expire or refused with
// a prompt. In both cases the list is rebuilt from the stored value.
TEST_F(StatusPageTest, ThePeriodFieldIsStoredOrRefusedAndTheListUsesTheStoredValue) {
    OpenPage();
    struct Case {
        const char* typed;
        const char* fieldAfter;
        int stored;
        bool refused;
        const char* h3;
    };
    // Column h3 is h3's expected mark. It was seen at 08:00, so a period of 120 or more (08:00
    // plus 120 minutes reaches 10:00) marks it connected, and a period of 15 marks it
    // disconnected.
    const Case cases[] = {
        {"120", "120", 120, false, "C"},   // 08:00 + 120 min reaches 10:00
        {"10081", "120", 120, true, "C"},  // refused: the stored 120 is used, never a made-up list
        {"", "", 120, false, "C"},         // empty: the stored period
        {"10080", "10080", 10080, false, "C"},
        {"15", "15", 15, false, "D"},
    };
    for (const Case& c : cases) {
        // Prompts are cleared before each click, so only the messages from this refresh are
        // compared.
        m_Prompts.shown.clear();
        m_pPeriod->setText(c.typed);
        Find<QPushButton>(m_pPage.get(), "statusRefresh")->click();
        Settle();
        EXPECT_EQ(m_pPeriod->text(), c.fieldAfter) << c.typed;
        EXPECT_EQ(m_pLists->Projects()[0].content_expire, c.stored) << c.typed;
        EXPECT_EQ(m_Prompts.shown,
                  c.refused ? QStringList{"The maximum number of status period is 10080."} : QStringList{})
            << c.typed;
        EXPECT_EQ(Rows().value(2).left(1), c.h3) << c.typed;
        // h1's 10-minute gap fits in every accepted period, the smallest being 15, so h1 stays
        // connected in every case.
        EXPECT_EQ(Rows().value(0).left(1), "C") << c.typed;
    }
    // The field takes digits only.
    m_pPeriod->clear();
    // The minus sign and the letter are rejected as they are typed, which leaves "12".
    QTest::keyClicks(m_pPeriod, "-1a2");
    EXPECT_EQ(m_pPeriod->text(), "12");
}

// With IsRunning at 1, the first refresh waits in the flush handshake. The second SetDay then
// starts a newer refresh, and the older result must not replace its list.
TEST_F(StatusPageTest, ANewerRefreshMakesTheOlderResultStale) {
    OpenPage();
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create(platform::kHiveLocalMachine, "SOFTWARE\\Norvale\\Pexwell\\Event"));
    key.WriteDword("IsRunning", 1);  // a service that never answers: the first refresh polls for a second
    FlushHandshake slow;
    slow.interval = std::chrono::milliseconds(50);
    m_pPage->SetFlushHandshake(slow);
    m_pPage->SetDay(QDate(2024, 5, 2));
    // WriteFile becoming 1 shows that the first refresh's worker is inside the handshake before
    // the newer refresh starts.
    ASSERT_TRUE(WaitUntil([&] {
        std::uint32_t value = 0;
        return key.ReadDword("WriteFile", value) && value == 1;
    }));
    EXPECT_FALSE(Find<QPushButton>(m_pPage.get(), "statusRefresh")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(m_pPage.get(), "statusExport")->isEnabled());
    key.WriteDword("IsRunning", 0);
    m_pPage->SetDay(QDate(2024, 5, 1));
    Settle();
    // If the stale result for 2024-05-02 were applied last, every row would read "D" with no
    // times.
    EXPECT_EQ(Rows(), (QStringList{"C|h1|09:50:00", "D|h2|", "D|h3|08:00:00"})) << "the newer day's list";
    EXPECT_TRUE(Find<QPushButton>(m_pPage.get(), "statusRefresh")->isEnabled());
}

// Destroying the page during a refresh must wait for its worker. Afterwards the test expects
// IsRunning to read back as 0.
TEST_F(StatusPageTest, ClosingWhileARefreshRunsJoinsItsWorker) {
    OpenPage();
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create(platform::kHiveLocalMachine, "SOFTWARE\\Norvale\\Pexwell\\Event"));
    key.WriteDword("IsRunning", 1);
    FlushHandshake slow;
    slow.interval = std::chrono::milliseconds(20);
    m_pPage->SetFlushHandshake(slow);
    Find<QPushButton>(m_pPage.get(), "statusRefresh")->click();
    ASSERT_TRUE(m_pPage->Refreshing());
    // MayLeave is true even while a refresh is running.
    EXPECT_TRUE(m_pPage->MayLeave());
    m_pPage.reset();  // waits for the worker: the handshake ends as a silent service's does
    std::uint32_t running = 1;
    ASSERT_TRUE(key.ReadDword("IsRunning", running));
    EXPECT_EQ(running, 0u);
}

// Search selects the matching rows or shows a prompt. The whitespace case proves the mark column
// is not searched: h1's mark cell holds two spaces, so searching it would have matched.
TEST_F(StatusPageTest, SearchFindsHostsTimesAndDescriptionsButNotTheMark) {
    OpenPage();
    auto* search = Find<QLineEdit>(m_pPage.get(), "statusSearch");
    struct Case {
        const char* text;
        QStringList messages;
        std::vector<int> selected;
    };
    const std::vector<Case> cases = {
        {"", {qmtext::kNoSearchKey}, {}},
        {"  ", {qmtext::kNoResults}, {}},
        {"09:50", {}, {0}},
        {"h", {}, {0, 1, 2}},
        {"lobby", {}, {2}},
        {"LOBBY", {qmtext::kNoResults}, {}},
    };
    for (const Case& c : cases) {
        m_Prompts.shown.clear();
        search->setText(c.text);
        Find<QPushButton>(m_pPage.get(), "statusSearchButton")->click();
        EXPECT_EQ(m_Prompts.shown, c.messages) << c.text;
        std::vector<int> selected;
        for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
            if (m_pList->topLevelItem(i)->isSelected())
                selected.push_back(i);
        EXPECT_EQ(selected, c.selected) << c.text;
    }
}

// m_Prompts.files is the queue of answers given to the save dialog, one taken per export. The
// answer "status" is written as "status.txt".
TEST_F(StatusPageTest, ExportWritesTheTextWithItsSuffixOrSaysItFailed) {
    OpenPage();
    m_Prompts.files = {QString::fromStdString(At("status"))};
    Find<QPushButton>(m_pPage.get(), "statusExport")->click();
    const std::string text = test_support::ReadFileBytes(At("status.txt"));
    EXPECT_EQ(text.rfind("Connection Summary:\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("h3"), std::string::npos);

    // A target that cannot be written: the message, and the file already there stays as it was.
    fs::create_directories(At("taken.txt"));
    m_Prompts.files = {QString::fromStdString(At("taken.txt")), QString::fromStdString(At("no/such/x.txt"))};
    Find<QPushButton>(m_pPage.get(), "statusExport")->click();
    Find<QPushButton>(m_pPage.get(), "statusExport")->click();
    EXPECT_EQ(m_Prompts.shown.filter(qmtext::kSaveFailed).size(), 2);
    EXPECT_TRUE(fs::is_directory(At("taken.txt")));

    m_Prompts.files = {QString::fromStdString(At("status.csv"))};
    Find<QPushButton>(m_pPage.get(), "statusExportCsv")->click();
    const std::string csv = test_support::ReadFileBytes(At("status.csv"));
    EXPECT_NE(csv.find("Connected,h1,09:50:00,north,,\r\n"), std::string::npos) << csv;
    // AllUsed confirms that every queued dialog answer was taken.
    EXPECT_TRUE(m_Prompts.AllUsed());
}

}  // namespace
