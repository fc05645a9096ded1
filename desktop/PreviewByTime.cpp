/*
 * Shows one content's play statistics as a chart of time slots. The slot length comes from a count
 * field and a day/hour unit, and a tab per content chooses which content is charted. Every change
 * to the count, the unit or the tab goes to FillChart, which parses the length, builds the
 * timeline of the current tab's tally and refills the on-screen chart model. Printing, export and
 * CSV each parse the field again instead of relying on the chart. PrintAll and WriteCsv build
 * timelines for every tally with BuildTimeline's last argument true, while the screen chart passes
 * false.
 */
#include "desktop/PreviewByTime.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "desktop/ChartWidget.h"
#include "report/CsvTable.h"
#include "desktop/Prompts.h"
#include "desktop/ReportTexts.h"
#include "report/ReportPeriodCheck.h"
#include "report/Timeline.h"

PreviewByTime::PreviewByTime(const std::vector<ContentTally>& tallies, const ReportPeriod& period,
                             Prompts& prompts, QWidget* parent)
    : ReportPreview(tallies, period, prompts, parent),
      m_pCount(new QLineEdit("1", this)),
      m_pUnit(new QComboBox(this)),
      m_pTabs(new QTabBar(this)) {
    setObjectName("previewByTime");
    setWindowTitle(qmtext::kPreviewByTime);
    m_pCount->setObjectName("bucketCount");
    m_pUnit->setObjectName("bucketUnit");
    m_pTabs->setObjectName("contentTabs");
    // The item order matters: Unit() maps index 1 to Hour and every other index, including -1 for
    // an empty box, to Day.
    m_pUnit->addItems({"DAY", "HOUR"});
    m_pTabs->setExpanding(false);
    m_pTabs->setUsesScrollButtons(true);
    // Tabs are added in m_Tallies order, so a tab index is also the index into m_Tallies. For
    // example, a tally with contentId "7" and fileName "a.mp4" gets the tab "(7)a.mp4".
    for (const ContentTally& tally : m_Tallies)
        m_pTabs->addTab(QString("(%1)%2").arg(QString::fromStdString(tally.contentId),
                                              QString::fromStdString(tally.fileName)));

    auto* bucket = new QWidget(this);
    auto* bucketRow = new QHBoxLayout(bucket);
    bucketRow->addWidget(m_pCount);
    bucketRow->addWidget(m_pUnit);
    auto* holder = new QWidget(this);
    auto* holderColumn = new QVBoxLayout(holder);
    // The tab bar sits directly on the chart with no margin or spacing, and the chart's stretch of
    // 1 gives it all spare height.
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->setSpacing(0);
    holderColumn->addWidget(m_pTabs);
    holderColumn->addWidget(m_pChart, 1);
    auto* printAll = new QPushButton(qmtext::kPrintAll, this);
    printAll->setObjectName("printAllButton");
    printAll->setAutoDefault(false);
    connect(printAll, &QPushButton::clicked, this, &PreviewByTime::PrintAll);
    BuildLayout(bucket, holder, printAll);

    // These connections come after the tabs are added, so the currentChanged from the first addTab
    // does not reach FillChart; the explicit call below draws the first chart.
    connect(m_pCount, &QLineEdit::textChanged, this, &PreviewByTime::FillChart);
    connect(m_pUnit, &QComboBox::currentIndexChanged, this, &PreviewByTime::FillChart);
    connect(m_pTabs, &QTabBar::currentChanged, this, &PreviewByTime::FillChart);
    FillChart();
}

BucketUnit PreviewByTime::Unit() const {
    return m_pUnit->currentIndex() == 1 ? BucketUnit::Hour : BucketUnit::Day;
}

// `length` is written only by ParseBucketLength, so every caller starts it at 0.
bool PreviewByTime::BucketLength(std::int64_t& length) const {
    return ParseBucketLength(m_pCount->text().toStdString(), Unit(), length);
}

// Builds a four-line heading: the title, the content id with its file name, the unit line with the
// raw field text (count "3" with DAY gives "Unit: 3 day(s)"), and the unit type line of the
// current measure.
QString PreviewByTime::Heading(const ContentTally& tally) const {
    return QString("%1\n%2 (%3)\nUnit: %4%5\n%6")
        .arg(m_sTitle, QString::fromStdString(tally.contentId), QString::fromStdString(tally.fileName),
             m_pCount->text(), Unit() == BucketUnit::Day ? " day(s)" : " hour(s)",
             UnitTypeLine(CurrentMeasure()));
}

QString PreviewByTime::PrintHeading() const {
    const int tab = m_pTabs->currentIndex();
    // Without tallies there are no tabs, currentIndex is -1, and only the title is printed.
    return tab < 0 ? m_sTitle : Heading(m_Tallies[static_cast<std::size_t>(tab)]);
}

void PreviewByTime::FillModel(ChartModel& model, const std::vector<TimeBucket>& buckets) const {
    model.RemoveAll();
    const bool count = CurrentMeasure() == Measure::Count;
    for (const TimeBucket& bucket : buckets)
        model.AddValue(static_cast<double>(count ? bucket.count : bucket.duration),
                       QString::fromStdString(bucket.shortLabel),
                       QString::fromStdString(bucket.longLabel).trimmed());
}

void PreviewByTime::FillChart() {
    std::int64_t length = 0;
    if (!BucketLength(length)) {
        // Typing goes through refused values ("" on the way to "12"): each refused text is reported once.
        if (!m_bRefusedShown || m_sRefusedCount != m_pCount->text())
            m_Prompts.Warn(kIncorrectPeriodMessage);
        m_sRefusedCount = m_pCount->text();
        m_bRefusedShown = true;
        return;
    }
    // A valid length clears the flag, so a later refused text is reported even if it equals one
    // reported before.
    m_bRefusedShown = false;
    const int tab = m_pTabs->currentIndex();
    // With no tab there is nothing to chart, and the chart keeps what it had.
    if (tab < 0)
        return;
    FillModel(m_pChart->Model(),
              BuildTimeline(m_Tallies[static_cast<std::size_t>(tab)], m_Period, length, Unit(), false));
    m_pChart->Refresh();
}

std::vector<PrintedPage> PreviewByTime::PagesToPrint() {
    std::int64_t length = 0;
    // A refused count is warned about here and yields no pages, so nothing is printed.
    if (!BucketLength(length)) {
        m_Prompts.Warn(kIncorrectPeriodMessage);
        return {};
    }
    return ReportPreview::PagesToPrint();
}

void PreviewByTime::PrintAll() {
    std::int64_t length = 0;
    // A running job is checked first, so no warning appears while one is busy.
    if (m_Job.Running())
        return;
    if (!BucketLength(length)) {
        m_Prompts.Warn(kIncorrectPeriodMessage);
        return;
    }
    // The confirmation is given the on-screen chart's model, not the per-content models built
    // below.
    if (m_Tallies.empty() || !ConfirmBarCount(m_pChart->Model()))
        return;
    std::vector<PrintedPage> pages;
    for (const ContentTally& tally : m_Tallies) {
        // Each page gets its own chart with the current chart type and the preview colours,
        // leaving the on-screen chart untouched.
        PrintedPage& page = pages.emplace_back();
        page.heading = Heading(tally);
        page.chart.SetType(CurrentType());
        page.chart.SetColorScheme(kPreviewColorScheme);
        FillModel(page.chart, BuildTimeline(tally, m_Period, length, Unit(), true));
    }
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    // When the print prompt returns false, the built pages are dropped without printing.
    if (!m_Prompts.Print(printer))
        return;
    PrintTo(printer, pages);
}

bool PreviewByTime::ExportView(ExportOptions& options) {
    std::int64_t length = 0;
    if (!BucketLength(length)) {
        m_Prompts.Warn(kIncorrectPeriodMessage);
        return false;
    }
    options.view = ReportView::ByTime;
    options.measure = CurrentMeasure();
    // The export keeps the raw field text and the unit, not the parsed length.
    options.bucketCount = m_pCount->text().toStdString();
    options.unit = Unit();
    return true;
}

ReportResult PreviewByTime::WriteCsv(const std::string& path) const {
    std::int64_t length = 0;
    BucketLength(length);
    // After the header row, rows come in tally order, one per bucket, with the plays and seconds
    // written as decimal integers.
    std::vector<std::vector<std::string>> rows{{"Content ID", "Filename", "Time", "Plays", "Seconds"}};
    for (const ContentTally& tally : m_Tallies) {
        for (const TimeBucket& bucket : BuildTimeline(tally, m_Period, length, Unit(), true))
            rows.push_back({tally.contentId, tally.fileName, bucket.longLabel, std::to_string(bucket.count),
                            std::to_string(bucket.duration)});
    }
    return WriteCsvRows(path, rows);
}
