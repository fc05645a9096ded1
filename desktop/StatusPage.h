// Public: the player status page of the main window.
#pragma once

#include <QWidget>

#include "desktop/Page.h"

class CProjectLists;
class Prompts;
class QLabel;

/// Lists the projects it can report on; it leaves at any time.
class StatusPage : public QWidget, public Page {
    Q_OBJECT
  public:
    StatusPage(CProjectLists& lists, Prompts& prompts, QWidget* parent = nullptr);

    bool MayLeave() override { return true; }
    void PageHidden() override {}
    void PageShown() override;

  private:
    CProjectLists& m_Lists;
    Prompts& m_Prompts;
    QLabel* m_pProjects;
};
