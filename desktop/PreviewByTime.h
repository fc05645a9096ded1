// Public: the by-time statistics preview: one tab per content, each a chart of time slots of N days or
// N hours.
#pragma once

#include "desktop/ReportPreview.h"

class QComboBox;
class QLineEdit;
class QTabBar;

class PreviewByTime : public ReportPreview {
    Q_OBJECT
  public:
    PreviewByTime(const std::vector<ContentTally>& tallies, const ReportPeriod& period, Prompts& prompts,
                  QWidget* parent = nullptr);

    QString PrintHeading() const override;

  public slots:
    /// Every content's chart on its own page; the chart on screen stays as it is.
    void PrintAll();

  protected:
    void FillChart() override;
    std::vector<PrintedPage> PagesToPrint() override;
    bool ExportView(ExportOptions& options) override;
    ReportResult WriteCsv(const std::string& path) const override;

  private:
    /// The bucket length of the field and unit; false when the count is refused.
    bool BucketLength(std::int64_t& length) const;
    BucketUnit Unit() const;
    QString Heading(const ContentTally& tally) const;
    /// The chart of one content's buckets in the current measure.
    void FillModel(ChartModel& model, const std::vector<TimeBucket>& buckets) const;

    QLineEdit* m_pCount;
    QComboBox* m_pUnit;
    QTabBar* m_pTabs;
    /// The last refused field text that was reported, so that a refused text is reported once.
    QString m_sRefusedCount;
    bool m_bRefusedShown = false;
};
