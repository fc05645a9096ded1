// Public: Quillmark's main window: three pages in a tab control and the Help menu.
#pragma once

#include <QMainWindow>
#include <vector>

class CProjectLists;
class Page;
class Prompts;
class QTabWidget;
class ProjectManagerPage;
class StatisticsPage;
class StatusPage;

/// Pages are switched only through the tab control's current index (mouse, keyboard, Alt+1..3): the
/// page left is asked MayLeave (and kept when it refuses), then told PageHidden, and the new page
/// PageShown. Closing (Escape, the close box, the end of the session) asks every page MayLeave first.
/// Geometry and the current page are kept in QSettings.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(CProjectLists& lists, Prompts& prompts, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_pTabs; }
    ProjectManagerPage* ProjectPage() const { return m_pProjectPage; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OnCurrentChanged(int index);
    Page* PageAt(int index) const;

    Prompts& m_Prompts;
    QTabWidget* m_pTabs;
    ProjectManagerPage* m_pProjectPage;
    StatisticsPage* m_pStatisticsPage;
    StatusPage* m_pStatusPage;
    std::vector<Page*> m_Pages;  // in tab order
    int m_nCurrent = 0;
    bool m_bSwitching = false;
};
