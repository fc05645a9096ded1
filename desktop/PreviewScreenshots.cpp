/*
 * Takes pictures of the by-content preview for documentation. It tallies every content of the
 * first project across all its players and reads billing for a seven-day period into the tallies.
 * It then shows the preview at 900 by 600, grabs it, switches it to the pie chart and grabs it
 * again.
 */
#include "desktop/PreviewScreenshots.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QRadioButton>

#include "desktop/ReportChoiceDialog.h"
#include "desktop/ReportPreview.h"
#include "profile/CProjectLists.h"
#include "report/BillingReader.h"

bool SavePreviewScreenshots(const CProjectLists& lists, Prompts& prompts, const QString& folder) {
    if (lists.Projects().empty())
        return true;
    const _PROJECT_INFO& project = lists.Projects().front();
    const _QM_PROJECT& data = lists.Data().front();
    std::vector<std::string> players;
    for (const _HCONTENT& player : data.players)
        players.push_back(player.hostname);
    std::vector<ContentTally> tallies = MakeTallies(data.contents, "", players);
    const QDate today = QDate::currentDate();
    // The period runs from midnight six days ago to 23:59:59 today, which is seven calendar days.
    const ReportPeriod period{LocalSeconds(today.addDays(-6), 0, 0, 0), LocalSeconds(today, 23, 59, 59)};
    ReadBillingPeriod(tallies, players, period, project.log_rec_path, nullptr);

    PreviewByFile preview(tallies, period, prompts);
    preview.resize(900, 600);
    preview.show();
    // Processing events lets the shown window lay out and paint before it is grabbed.
    QApplication::processEvents();
    bool saved = preview.grab().save(QDir(folder).filePath("preview-bar.png"), "PNG");
    preview.findChild<QRadioButton*>("pieRadio")->click();
    QApplication::processEvents();
    // The pie picture is attempted even when the bar picture failed; the result is false if either
    // save failed.
    saved = preview.grab().save(QDir(folder).filePath("preview-pie.png"), "PNG") && saved;
    return saved;
}
