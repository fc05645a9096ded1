/*
 * Drives the main window through its tabs and saves a PNG of each one. Pending events are
 * processed before every grab so the newly shown page is painted. A failed save only clears the
 * result, so the later pictures are still attempted.
 */
#include "desktop/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>

#include "desktop/MainWindow.h"
#include "desktop/PreviewScreenshots.h"
#include "desktop/ProjectManagerPage.h"
#include "desktop/StatusPage.h"
#include "profile/CProjectLists.h"

namespace {

bool Save(MainWindow& window, const QString& folder, const char* name) {
    // Lets the tab switch or profile selection lay out and paint before the window is grabbed.
    QApplication::processEvents();
    return window.grab().save(QDir(folder).filePath(QString(name) + ".png"), "PNG");
}

}  // namespace

bool SaveScreenshots(MainWindow& window, const CProjectLists& lists, const QString& folder) {
    QDir().mkpath(folder);
    window.Tabs()->setCurrentIndex(0);
    bool saved = Save(window, folder, "project-overview");
    if (!lists.Projects().empty()) {
        const std::string& first = lists.Projects().front().name;
        window.ProjectPage()->SelectProfile(first, ProfileKind::Player);
        saved = Save(window, folder, "player-profile") && saved;
        window.ProjectPage()->SelectProfile(first, ProfileKind::Content);
        saved = Save(window, folder, "content-profile") && saved;
    }
    const char* pages[] = {"statistics", "player-status"};
    // Only tabs 1 and 2 are shot, each named by pages[i - 1]; a window with fewer tabs stops
    // earlier.
    for (int i = 1; i < window.Tabs()->count() && i <= 2; ++i) {
        window.Tabs()->setCurrentIndex(i);
        // The status list fills when its refresh (on a worker) has ended.
        if (auto* status = window.findChild<StatusPage*>(); status && i == 2) {
            while (status->Refreshing())
                QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        saved = Save(window, folder, pages[i - 1]) && saved;
    }
    window.Tabs()->setCurrentIndex(0);
    return saved;
}
