// Public: "Choose Time Interval": the period and the kind of a statistics report.
#pragma once

#include <QDate>
#include <QDialog>

#include "report/ReportTypes.h"

#include <cstdint>

class Prompts;
class QComboBox;
class QDateEdit;
class QRadioButton;

/// Seconds since 1970 of a local date and clock time; a time that a daylight-saving change skips is
/// settled as mktime does.
std::int64_t LocalSeconds(QDate date, int hour, int minute, int second);

/// From 00:00 to 23:59 of today, type "Time" at first. OK checks the period and stays open with the
/// message when it is too long or reversed.
class ReportChoiceDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Kind { ByTime, ByFile };
    enum class Preset { Today, Yesterday, LastSevenDays, LastMonth };

    ReportChoiceDialog(Prompts& prompts, QWidget* parent = nullptr);

    /// Start at second 0 of the From minute, end at second 59 of the To minute (local time).
    ReportPeriod Period() const;
    Kind ReportKind() const;

    /// Sets both pickers as if chosen by hand.
    void SetRange(QDate from, int fromHour, int fromMinute, QDate to, int toHour, int toMinute);
    /// Fills the pickers for a preset, relative to `today`.
    void ApplyPreset(Preset preset, QDate today);

    void accept() override;

  private:
    Prompts& m_Prompts;
    QDateEdit* m_pFromDate;
    QComboBox* m_pFromHour;
    QComboBox* m_pFromMinute;
    QDateEdit* m_pToDate;
    QComboBox* m_pToHour;
    QComboBox* m_pToMinute;
    QRadioButton* m_pTime;
    QRadioButton* m_pContent;
};
