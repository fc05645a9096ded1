/*
 * Builds the main window from three tabbed pages over the shared project lists and prompts, with
 * an About menu, Alt+number shortcuts and window geometry, state and page kept in QSettings. Tab
 * changes go through OnCurrentChanged, which asks the page being left whether it may leave and
 * puts the tab back if not; otherwise it tells the old page it is hidden and the new one that it
 * is shown. Closing asks every page the same question and refuses while any page objects.
 */
#include "desktop/MainWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSettings>
#include <QShortcut>
#include <QTabWidget>

#include "desktop/AppIcon.h"
#include "desktop/ProjectManagerPage.h"
#include "desktop/Prompts.h"
#include "desktop/QuillmarkTexts.h"
#include "desktop/StatisticsPage.h"
#include "desktop/StatusPage.h"

namespace {

const char* kGeometryKey = "window/geometry";
const char* kStateKey = "window/state";
const char* kPageKey = "window/page";

}  // namespace

MainWindow::MainWindow(CProjectLists& lists, Prompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      m_Prompts(prompts),
      m_pTabs(new QTabWidget(this)),
      m_pProjectPage(new ProjectManagerPage(lists, prompts, m_pTabs)),
      m_pStatisticsPage(new StatisticsPage(lists, prompts, m_pTabs)),
      m_pStatusPage(new StatusPage(lists, prompts, m_pTabs)) {
    setObjectName("mainWindow");
    setWindowTitle(qmtext::kAppName);
    setWindowIcon(QuillmarkIcon());
    m_pTabs->setObjectName("pageTabs");
    m_pTabs->setAccessibleName("Pages");
    m_pTabs->addTab(m_pProjectPage, qmtext::kProjectPage);
    m_pTabs->addTab(m_pStatisticsPage, qmtext::kStatisticsPage);
    m_pTabs->addTab(m_pStatusPage, qmtext::kStatusPage);
    // PageAt indexes this list with tab indexes, so it must follow the order of the tabs.
    m_Pages = {m_pProjectPage, m_pStatisticsPage, m_pStatusPage};
    setCentralWidget(m_pTabs);

    QMenu* help = menuBar()->addMenu(qmtext::kHelpMenu);
    QAction* about = help->addAction(qmtext::kAboutMenu);
    about->setObjectName("aboutAction");
    connect(about, &QAction::triggered, this, [this] { m_Prompts.About(qmtext::kAboutText); });

    for (int i = 0; i < m_pTabs->count(); ++i) {
        // Key_1 + i gives Alt+1, Alt+2 and Alt+3 for tabs 0, 1 and 2.
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] { m_pTabs->setCurrentIndex(i); });
    }

    QSettings settings;
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    restoreState(settings.value(kStateKey).toByteArray());
    // With no saved geometry, restoreGeometry leaves the window as it is, so a default size is
    // set.
    if (settings.value(kGeometryKey).isNull())
        resize(1000, 640);
    int page = settings.value(kPageKey, 0).toInt();
    // A saved index outside the tab range is ignored and tab 0 stays current.
    if (page > 0 && page < m_pTabs->count())
        m_pTabs->setCurrentIndex(page);
    // The index is recorded before currentChanged is connected, so restoring the tab above
    // switches no pages, and the first page gets PageShown here by hand.
    m_nCurrent = m_pTabs->currentIndex();
    connect(m_pTabs, &QTabWidget::currentChanged, this, &MainWindow::OnCurrentChanged);
    PageAt(m_nCurrent)->PageShown();
}

Page* MainWindow::PageAt(int index) const {
    return m_Pages[static_cast<std::size_t>(index)];
}

void MainWindow::OnCurrentChanged(int index) {
    if (m_bSwitching || index < 0 || index == m_nCurrent)
        return;
    if (!PageAt(m_nCurrent)->MayLeave()) {
        // The flag stops the currentChanged that setCurrentIndex emits while the tab is being put
        // back from running this method again.
        m_bSwitching = true;
        m_pTabs->setCurrentIndex(m_nCurrent);
        m_bSwitching = false;
        return;
    }
    PageAt(m_nCurrent)->PageHidden();
    m_nCurrent = index;
    PageAt(index)->PageShown();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    for (std::size_t i = 0; i < m_Pages.size(); ++i) {
        if (!m_Pages[i]->MayLeave()) {
            // The first page that refuses is brought to the front, and the close is ignored.
            m_pTabs->setCurrentIndex(static_cast<int>(i));
            event->ignore();
            return;
        }
    }
    QSettings settings;
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kStateKey, saveState());
    // m_nCurrent is the last page that was accepted, so the next start reopens that tab.
    settings.setValue(kPageKey, m_nCurrent);
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window, as the close box does; Enter does nothing. An open cell editor takes its
    // own Escape before it gets here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
