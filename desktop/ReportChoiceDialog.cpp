/*
 * Builds the dialog in which the operator picks a reporting period and whether the statistics
 * report goes by time or by content. Each end of the period is a date edit plus hour and minute
 * combo boxes, and each combo item's index equals the number it shows, so the index is read back
 * as the hour or minute. The preset combo rewrites both ends through ApplyPreset and SetRange.
 * Period turns the pickers into local seconds through LocalSeconds. OK runs the period check
 * first.
 */
#include "desktop/ReportChoiceDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include <ctime>

#include "desktop/Prompts.h"
#include "desktop/ReportTexts.h"
#include "report/LocalCalendar.h"
#include "report/ReportPeriodCheck.h"

namespace {

// Items are zero-padded two-digit numbers from 00 to count-1, so item i shows i; e.g. count 24
// gives 00 to 23. Period and SetRange rely on this index-equals-value rule.
QComboBox* NumberBox(int count, const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (int i = 0; i < count; ++i)
        box->addItem(QString("%1").arg(i, 2, 10, QChar('0')));
    return box;
}

QDateEdit* DateBox(const char* name, QWidget* parent) {
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat("yyyy/MM/dd");
    return edit;
}

}  // namespace

// Builds a struct tm from the date and clock fields and lets MakeLocal read it as local time.
// struct tm counts years from 1900 and months from 0, so year Y becomes tm_year Y-1900 and January
// becomes tm_mon 0.
std::int64_t LocalSeconds(QDate date, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = date.year() - 1900;
    fields.tm_mon = date.month() - 1;
    fields.tm_mday = date.day();
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return report_calendar::MakeLocal(fields);
}

ReportChoiceDialog::ReportChoiceDialog(Prompts& prompts, QWidget* parent)
    : QDialog(parent),
      m_Prompts(prompts),
      m_pFromDate(DateBox("fromDate", this)),
      m_pFromHour(NumberBox(24, "fromHour", this)),
      m_pFromMinute(NumberBox(60, "fromMinute", this)),
      m_pToDate(DateBox("toDate", this)),
      m_pToHour(NumberBox(24, "toHour", this)),
      m_pToMinute(NumberBox(60, "toMinute", this)),
      m_pTime(new QRadioButton(qmtext::kTypeTime, this)),
      m_pContent(new QRadioButton(qmtext::kTypeContent, this)) {
    setObjectName("reportChoice");
    setWindowTitle(qmtext::kChooseInterval);
    m_pTime->setObjectName("typeTime");
    m_pContent->setObjectName("typeContent");
    // Defaults: type Time, and To at 23:59 while From stays at index 0, which is 00:00. DateBox
    // has already set both dates to today.
    m_pTime->setChecked(true);
    m_pToHour->setCurrentIndex(23);
    m_pToMinute->setCurrentIndex(59);

    auto* presets = new QComboBox(this);
    presets->setObjectName("presets");
    // The blank first item is the resting choice. Item k (k >= 1) maps to Preset k-1, so this
    // order must follow the Preset enum: Today, Yesterday, LastSevenDays, LastMonth.
    presets->addItems({"", "Today", "Yesterday", "Last 7 days", "Last month"});
    // activated fires on every choice the user makes, even when the same item is chosen again, so
    // choosing Today a second time reapplies it after hand edits.
    connect(presets, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            ApplyPreset(static_cast<Preset>(index - 1), QDate::currentDate());
    });

    auto* form = new QFormLayout;
    // The date edit takes the spare width (stretch 1), while the hour and minute boxes keep their
    // natural size.
    auto row = [this](QDateEdit* date, QComboBox* hour, QComboBox* minute) {
        auto* line = new QHBoxLayout;
        line->addWidget(date, 1);
        line->addWidget(hour);
        line->addWidget(minute);
        return line;
    };
    form->addRow("Preset", presets);
    form->addRow(qmtext::kFrom, row(m_pFromDate, m_pFromHour, m_pFromMinute));
    form->addRow(qmtext::kTo, row(m_pToDate, m_pToHour, m_pToMinute));
    auto* types = new QHBoxLayout;
    types->addWidget(m_pTime);
    types->addWidget(m_pContent);
    form->addRow(types);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void ReportChoiceDialog::SetRange(QDate from, int fromHour, int fromMinute, QDate to, int toHour,
                                  int toMinute) {
    m_pFromDate->setDate(from);
    m_pFromHour->setCurrentIndex(fromHour);
    m_pFromMinute->setCurrentIndex(fromMinute);
    m_pToDate->setDate(to);
    m_pToHour->setCurrentIndex(toHour);
    m_pToMinute->setCurrentIndex(toMinute);
}

// LastSevenDays ends today and starts 6 days back, which is 7 days counting both ends. For
// LastMonth, day 1 of this month minus one day gives the last day of the previous month, and day 1
// of that month is the start. In January this yields the previous December, crossing the year.
void ReportChoiceDialog::ApplyPreset(Preset preset, QDate today) {
    QDate from = today, to = today;
    switch (preset) {
        case Preset::Today:
            break;
        case Preset::Yesterday:
            from = to = today.addDays(-1);
            break;
        case Preset::LastSevenDays:
            from = today.addDays(-6);
            break;
        case Preset::LastMonth:
            to = QDate(today.year(), today.month(), 1).addDays(-1);
            from = QDate(to.year(), to.month(), 1);
            break;
    }
    // Every preset spans from 00:00 of its first day to 23:59 of its last.
    SetRange(from, 0, 0, to, 23, 59);
}

// From uses second 0 and To uses second 59, so the whole end minute is included; e.g. To 23:59
// ends at the last second of that day.
ReportPeriod ReportChoiceDialog::Period() const {
    return ReportPeriod{
        LocalSeconds(m_pFromDate->date(), m_pFromHour->currentIndex(), m_pFromMinute->currentIndex(), 0),
        LocalSeconds(m_pToDate->date(), m_pToHour->currentIndex(), m_pToMinute->currentIndex(), 59)};
}

ReportChoiceDialog::Kind ReportChoiceDialog::ReportKind() const {
    // Only the Content radio is tested. Both radios have this dialog as parent and are
    // auto-exclusive, so an unchecked Content means Time.
    return m_pContent->isChecked() ? Kind::ByFile : Kind::ByTime;
}

void ReportChoiceDialog::accept() {
    // A rejected period returns without calling QDialog::accept, so the dialog stays open and the
    // operator can correct the pickers.
    const PeriodCheck check = CheckReportPeriod(Period());
    if (check != PeriodCheck::Ok) {
        m_Prompts.Warn(PeriodCheckMessage(check));
        return;
    }
    QDialog::accept();
}
