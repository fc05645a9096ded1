// Public: the statistics previews: a chart of the report with its view switches, printing and exports.
#pragma once

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

#include "desktop/ChartPrinting.h"
#include "desktop/WorkerJob.h"
#include "report/ExportStatistics.h"
#include "report/ReportTypes.h"

/// The colours of every chart of the previews, their images and printed pages.
inline constexpr int kPreviewColorScheme = 2;

class ChartWidget;
class Prompts;
class QBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;

/// What both previews share. The tallies belong to the caller and outlive the preview. Print, Save as
/// PDF and the exports are disabled while an export runs; closing the preview cancels and joins it.
class ReportPreview : public QDialog {
    Q_OBJECT
  public:
    ReportPreview(const std::vector<ContentTally>& tallies, const ReportPeriod& period, Prompts& prompts,
                  QWidget* parent);

    ChartWidget* Chart() const { return m_pChart; }
    Measure CurrentMeasure() const;
    ChartType CurrentType() const;
    /// The folder of the last export that went through, for Open; empty before.
    const QString& ExportedFolder() const { return m_sExported; }

    /// The text printed above the chart shown now.
    virtual QString PrintHeading() const = 0;

  public slots:
    void Print();
    void SavePdf();
    void ExportReport();
    void ExportCsv();
    void OpenExported();

  protected:
    /// Builds the controls: `extra` (may be null) beside the view switches, `chartHolder` under them,
    /// `printAll` (may be null) after Print.
    void BuildLayout(QWidget* extra, QWidget* chartHolder, QPushButton* printAll);
    /// Puts the figures of the current view into the chart and redraws it.
    virtual void FillChart() = 0;
    /// The pages that Print and Save as PDF put out; empty when nothing is to be printed (after saying why).
    virtual std::vector<PrintedPage> PagesToPrint();
    /// The export options of the view; false (after saying why) when the view cannot be exported now.
    virtual bool ExportView(ExportOptions& options);
    /// Writes the figures of the view as CSV.
    virtual ReportResult WriteCsv(const std::string& path) const = 0;
    /// Asks about bar charts of more than 30 bars; false when the operator declines.
    bool ConfirmBarCount(const ChartModel& chart);
    void PrintTo(QPrinter& printer, const std::vector<PrintedPage>& pages);
    void SetBusy(bool busy);
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    const std::vector<ContentTally>& m_Tallies;
    ReportPeriod m_Period;
    Prompts& m_Prompts;
    QString m_sTitle;
    ChartWidget* m_pChart;
    QRadioButton* m_pBar;
    QRadioButton* m_pPie;
    QRadioButton* m_pCount;
    QRadioButton* m_pDuration;
    QLabel* m_pTitle;
    std::vector<QPushButton*> m_BusyButtons;  // disabled while an export runs
    QPushButton* m_pOpen;
    WorkerJob m_Job;
    QString m_sExported;
};

/// The by-content preview: one chart over every content of the report.
class PreviewByFile : public ReportPreview {
    Q_OBJECT
  public:
    PreviewByFile(const std::vector<ContentTally>& tallies, const ReportPeriod& period, Prompts& prompts,
                  QWidget* parent = nullptr);

    QString PrintHeading() const override;

  protected:
    void FillChart() override;
    ReportResult WriteCsv(const std::string& path) const override;
};

/// "Unit Type: Count" or "Unit Type: Duration".
QString UnitTypeLine(Measure measure);
