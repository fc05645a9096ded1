/*
 * Implements the statistics preview dialog that every preview kind shares, plus the by-content
 * PreviewByFile. The base constructor creates the chart and the Bar/Pie and Count/Duration
 * switches. A subclass constructor then calls BuildLayout and the pure virtual FillChart, since
 * the base cannot fill in the subclass figures. Print and Save as PDF go through PagesToPrint and
 * PrintTo. Export Report runs ExportStatistics on m_Job behind a progress dialog with the buttons
 * disabled, and Open is enabled once the summary is written. Closing or rejecting the dialog
 * cancels the job.
 */
#include "desktop/ReportPreview.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <set>

#include "desktop/AppIcon.h"
#include "desktop/ChartWidget.h"
#include "desktop/Prompts.h"
#include "desktop/QuillmarkTexts.h"
#include "desktop/ReportTexts.h"
#include "report/ReportPeriodCheck.h"
#include "report/StatisticsCsv.h"
#include "report/StatisticsPages.h"
#include "report/charts/DesktopChartImages.h"

namespace {

// Bar charts with more items than this trigger the question in ConfirmBarCount; exactly 30 bars
// print without asking.
constexpr int kBarQuestionAbove = 30;

/// The documents of an export, failing every document and folder once the job is cancelled, so that a
/// cancelled export stops at the next file.
class CancellableDocuments : public DocumentStore {
  public:
    explicit CancellableDocuments(ReportProgress& progress) : m_Progress(progress) {}

    // Each call checks KeepGoing first and only then builds a temporary DiskDocuments. Once the
    // job is cancelled, folders fail and Open returns null without touching the disk.
    bool MakeFolder(const std::string& path) override {
        return m_Progress.KeepGoing() && DiskDocuments().MakeFolder(path);
    }
    std::unique_ptr<DocumentFile> Open(const std::string& path) override {
        if (!m_Progress.KeepGoing())
            return nullptr;
        return DiskDocuments().Open(path);
    }
    // Sync does not consult the progress, so a folder is still synced after cancellation.
    bool Sync(const std::string& folder) override { return DiskDocuments().Sync(folder); }

  private:
    ReportProgress& m_Progress;
};

QPushButton* AddButton(QBoxLayout* row, const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // In a QDialog, push buttons become the default button when focused unless autoDefault is off.
    // Turning it off keeps Enter from firing Print or an export just because that button has
    // focus.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

}  // namespace

QString UnitTypeLine(Measure measure) {
    return measure == Measure::Count ? QStringLiteral("Unit Type: Count")
                                     : QStringLiteral("Unit Type: Duration");
}

ReportPreview::ReportPreview(const std::vector<ContentTally>& tallies, const ReportPeriod& period,
                             Prompts& prompts, QWidget* parent)
    : QDialog(parent),
      m_Tallies(tallies),
      m_Period(period),
      m_Prompts(prompts),
      m_sTitle(QString::fromStdString(ReportTitle(period, ReportHeading::DateAndTime))),
      m_pChart(new ChartWidget(this)),
      m_pBar(new QRadioButton(qmtext::kBar, this)),
      m_pPie(new QRadioButton(qmtext::kPie, this)),
      m_pCount(new QRadioButton(qmtext::kCount, this)),
      m_pDuration(new QRadioButton(qmtext::kDurationSec, this)),
      m_pTitle(new QLabel(m_sTitle, this)),
      m_pOpen(nullptr) {
    setWindowIcon(QuillmarkIcon());
    setSizeGripEnabled(true);
    resize(900, 600);
    m_pBar->setObjectName("barRadio");
    m_pPie->setObjectName("pieRadio");
    m_pCount->setObjectName("countRadio");
    m_pDuration->setObjectName("durationRadio");
    m_pTitle->setObjectName("previewTitle");
    m_pTitle->setAlignment(Qt::AlignCenter);
    m_pTitle->setMinimumHeight(44);
    // The two pairs are separate choices: each is its own exclusive group.
    auto* types = new QButtonGroup(this);
    types->addButton(m_pBar);
    types->addButton(m_pPie);
    auto* measures = new QButtonGroup(this);
    measures->addButton(m_pCount);
    measures->addButton(m_pDuration);
    // The starting state Bar and Count matches SetType(Bar) below. The toggled handlers are
    // connected only afterwards, so these initial checks do not call them.
    m_pBar->setChecked(true);
    m_pCount->setChecked(true);
    m_pChart->Model().SetType(ChartType::Bar);
    m_pChart->Model().SetColorScheme(kPreviewColorScheme);

    // A single connection on Bar is enough: toggled fires both when Bar gains and when it loses
    // the check. Changing the type only redraws; the values are not refilled.
    connect(m_pBar, &QRadioButton::toggled, this, [this] {
        m_pChart->Model().SetType(CurrentType());
        m_pChart->Refresh();
    });
    // A measure switch refills the chart because the values change. FillChart is virtual, so this
    // reaches the subclass version.
    connect(m_pCount, &QRadioButton::toggled, this, [this] { FillChart(); });
    auto* print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, &ReportPreview::Print);
    // Ctrl+E starts Export Report just like the button. Shortcuts stay active while the buttons
    // are disabled, so the slots guard themselves with m_Job.Running.
    auto* exportKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    connect(exportKey, &QShortcut::activated, this, &ReportPreview::ExportReport);
}

// The subclass constructor must call this once. It installs the dialog's layout and creates
// m_pOpen, which SetBusy dereferences.
void ReportPreview::BuildLayout(QWidget* extra, QWidget* chartHolder, QPushButton* printAll) {
    auto* layout = new QVBoxLayout(this);
    auto* switches = new QHBoxLayout;
    auto* typeBox = new QGroupBox(this);
    auto* typeRow = new QHBoxLayout(typeBox);
    typeRow->addWidget(m_pBar);
    typeRow->addWidget(m_pPie);
    auto* measureBox = new QGroupBox(this);
    auto* measureRow = new QHBoxLayout(measureBox);
    measureRow->addWidget(m_pCount);
    measureRow->addWidget(m_pDuration);
    switches->addWidget(typeBox);
    switches->addWidget(measureBox);
    if (extra)
        switches->addWidget(extra);
    switches->addStretch(1);
    layout->addLayout(switches);
    layout->addWidget(chartHolder, 1);
    layout->addWidget(m_pTitle);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* print = AddButton(buttons, qmtext::kPrint, "printButton", this);
    connect(print, &QPushButton::clicked, this, &ReportPreview::Print);
    // Every button in m_BusyButtons is disabled by SetBusy(true). Open is handled separately, and
    // Close is never disabled.
    m_BusyButtons.push_back(print);
    if (printAll) {
        buttons->addWidget(printAll);
        m_BusyButtons.push_back(printAll);
    }
    QPushButton* exportReport = AddButton(buttons, qmtext::kExportReport, "exportButton", this);
    connect(exportReport, &QPushButton::clicked, this, &ReportPreview::ExportReport);
    QPushButton* exportCsv = AddButton(buttons, qmtext::kExportCsv, "exportCsvButton", this);
    connect(exportCsv, &QPushButton::clicked, this, &ReportPreview::ExportCsv);
    QPushButton* pdf = AddButton(buttons, qmtext::kSavePdf, "savePdfButton", this);
    connect(pdf, &QPushButton::clicked, this, &ReportPreview::SavePdf);
    m_BusyButtons.insert(m_BusyButtons.end(), {exportReport, exportCsv, pdf});
    m_pOpen = AddButton(buttons, qmtext::kOpen, "openButton", this);
    // Open starts disabled and is enabled only by an export whose summary was written.
    m_pOpen->setEnabled(false);
    connect(m_pOpen, &QPushButton::clicked, this, &ReportPreview::OpenExported);
    QPushButton* close = AddButton(buttons, qmtext::kClose, "closeButton", this);
    connect(close, &QPushButton::clicked, this, &ReportPreview::reject);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

Measure ReportPreview::CurrentMeasure() const {
    return m_pDuration->isChecked() ? Measure::Duration : Measure::Count;
}

ChartType ReportPreview::CurrentType() const {
    return m_pPie->isChecked() ? ChartType::Pie : ChartType::Bar;
}

void ReportPreview::SetBusy(bool busy) {
    for (QPushButton* button : m_BusyButtons)
        button->setEnabled(!busy);
    // Open returns only when no export runs and a folder has already been exported.
    m_pOpen->setEnabled(!busy && !m_sExported.isEmpty());
}

bool ReportPreview::ConfirmBarCount(const ChartModel& chart) {
    // Pie charts, and bar charts of up to 30 items, pass without a question. With 31 bars the
    // operator is asked, and any answer but Yes returns false.
    if (chart.Type() != ChartType::Bar || chart.Items().size() <= kBarQuestionAbove)
        return true;
    return m_Prompts.AskYesNo(qmtext::kTooManyBars) == Prompts::Answer::Yes;
}

std::vector<PrintedPage> ReportPreview::PagesToPrint() {
    std::vector<PrintedPage> pages;
    // A declined question leaves the list empty, and Print and SavePdf take that as the signal to
    // stop.
    if (ConfirmBarCount(m_pChart->Model()))
        pages.push_back(PrintedPage{PrintHeading(), m_pChart->Model()});
    return pages;
}

void ReportPreview::PrintTo(QPrinter& printer, const std::vector<PrintedPage>& pages) {
    // Passes the on-screen chart width along with the pages; the outcome decides which warning, if
    // any, is shown.
    switch (PrintPages(printer, pages, m_pChart->ChartArea().width())) {
        case PrintOutcome::Printed:
            break;
        case PrintOutcome::NotStarted:
            m_Prompts.Warn(qmtext::kPrinterFailed);
            break;
        case PrintOutcome::PageFailed:
            m_Prompts.Warn(qmtext::kPageFailed);
            break;
    }
}

void ReportPreview::Print() {
    // Needed although the button is disabled during an export, because the Print shortcut still
    // reaches this slot.
    if (m_Job.Running())
        return;
    const std::vector<PrintedPage> pages = PagesToPrint();
    if (pages.empty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    // The print dialog can still be cancelled after the bar question, and then nothing prints.
    if (!m_Prompts.Print(printer))
        return;
    PrintTo(printer, pages);
}

void ReportPreview::SavePdf() {
    if (m_Job.Running())
        return;
    const std::vector<PrintedPage> pages = PagesToPrint();
    if (pages.empty())
        return;
    const QString path = m_Prompts.SaveFile(qmtext::kSavePdf, "Report.pdf", qmtext::kPdfFilter);
    if (path.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    // Set after PreparePrinter, so the PDF format and the chosen path win over whatever it
    // configured.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    PrintTo(printer, pages);
}

bool ReportPreview::ExportView(ExportOptions& options) {
    // The base class always exports the by-file view with the measure now checked, and never
    // refuses.
    options.view = ReportView::ByFile;
    options.measure = CurrentMeasure();
    return true;
}

void ReportPreview::ExportReport() {
    if (m_Job.Running())
        return;
    ExportOptions options;
    if (!ExportView(options))
        return;
    const QString folder = m_Prompts.ChooseFolder(qmtext::kChooseFolder, QString());
    if (folder.isEmpty())
        return;
    // options.images points at this local object, so it must outlive the export call inside
    // RunWithProgress.
    DesktopChartImages images(m_pChart->ChartArea().size(), kPreviewColorScheme);
    options.images = &images;
    ExportOutcome outcome;
    SetBusy(true);
    // The lambda captures by reference, so options, outcome and folder must stay valid until
    // RunWithProgress returns. When it returns false, the outcome is ignored and only the
    // incomplete-export warning is shown.
    const bool finished =
        RunWithProgress(m_Job, this, qmtext::kPreparingChart, [&](ReportProgress& progress) {
            CancellableDocuments store(progress);
            options.store = &store;
            outcome = ExportStatistics(folder.toStdString(), m_Tallies, m_Period, options);
        });
    // Runs before any warning, so the buttons are usable again when the messages appear.
    SetBusy(false);
    if (!finished) {
        m_Prompts.Warn(qmtext::kExportIncomplete);
        return;
    }
    // told records the steps already reported, so repeated failures of one step give a single
    // message; e.g. three image failures show only the first path.
    std::set<ExportStep> told;
    bool summaryWritten = true;
    for (const ExportFailure& failure : outcome.failures) {
        // This check comes before the duplicate skip, so any Summary or Period failure, repeated
        // or not, keeps Open disabled.
        if (failure.step == ExportStep::Summary || failure.step == ExportStep::Period)
            summaryWritten = false;
        if (!told.insert(failure.step).second)
            continue;
        if (failure.step == ExportStep::Period)
            m_Prompts.Warn(kIncorrectPeriodMessage);
        else if (failure.result.status == ReportStatus::ImageFailed)
            m_Prompts.Warn(QString(qmtext::kImageFailed).arg(QString::fromStdString(failure.result.path)));
        else
            m_Prompts.Warn(qmtext::kSaveFailed);
    }
    // On a failed summary, m_sExported keeps the previous folder.
    if (summaryWritten) {
        m_sExported = folder;
        m_pOpen->setEnabled(true);
    }
}

void ReportPreview::ExportCsv() {
    ExportOptions view;
    // The CSV is written directly on this thread, without m_Job or SetBusy, but it is still
    // refused while an export runs.
    if (m_Job.Running() || !ExportView(view))
        return;
    const QString path = m_Prompts.SaveFile(qmtext::kExportCsv, "Report.csv", qmtext::kCsvFilter);
    if (path.isEmpty())
        return;
    // Any result that is not Ok gives the generic save warning.
    if (!WriteCsv(path.toStdString()).Ok())
        m_Prompts.Warn(qmtext::kSaveFailed);
}

void ReportPreview::OpenExported() {
    if (!m_sExported.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_sExported + "/" + kReportPage));
}

void ReportPreview::closeEvent(QCloseEvent* event) {
    // Cancelling before the base close handling makes the running export fail at its next folder
    // or file.
    m_Job.Cancel();
    QDialog::closeEvent(event);
}

// Escape and the Close button both come through reject, which closeEvent does not see, so reject
// cancels too.
void ReportPreview::reject() {
    m_Job.Cancel();
    QDialog::reject();
}

// ----- by content -----

PreviewByFile::PreviewByFile(const std::vector<ContentTally>& tallies, const ReportPeriod& period,
                             Prompts& prompts, QWidget* parent)
    : ReportPreview(tallies, period, prompts, parent) {
    setObjectName("previewByFile");
    setWindowTitle(qmtext::kPreviewByFile);
    // There is no extra widget and no Print All button, and the chart itself is the chart holder.
    // FillChart is called here because only now does the virtual call reach this class.
    BuildLayout(nullptr, m_pChart, nullptr);
    FillChart();
}

QString PreviewByFile::PrintHeading() const {
    // The heading is the title followed by a second line, e.g. "Unit Type: Count".
    return m_sTitle + "\n" + UnitTypeLine(CurrentMeasure());
}

void PreviewByFile::FillChart() {
    ChartModel& model = m_pChart->Model();
    // Cleared first so that switching the measure replaces the bars rather than adding to them.
    model.RemoveAll();
    const Measure measure = CurrentMeasure();
    for (const ContentTally& tally : m_Tallies) {
        // Either playCount or totalDuration becomes the bar value, as a double.
        const double value =
            static_cast<double>(measure == Measure::Count ? tally.playCount : tally.totalDuration);
        const QString id = QString::fromStdString(tally.contentId);
        model.AddValue(
            value, id,
            QString("%1 (%2)\n%3").arg(id, QString::fromStdString(tally.fileName)).arg(value, 0, 'f', 0));
    }
    m_pChart->Refresh();
}

ReportResult PreviewByFile::WriteCsv(const std::string& path) const {
    // The CSV always holds every tally, whatever measure or chart type is on screen.
    return WriteStatisticsCsv(path, m_Tallies);
}
