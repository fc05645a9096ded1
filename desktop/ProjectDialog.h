// Public: the dialog that creates a project ("New Project") or changes one ("Edit Project").
#pragma once

#include <QDialog>
#include <string>

class CProjectLists;
class Prompts;
class QLineEdit;

/// OK checks the fields and creates or changes the project (SubmitProjectForm); a refused input shows
/// its message and the dialog stays open with nothing changed.
class ProjectDialog : public QDialog {
    Q_OBJECT
  public:
    /// `oldName` empty: a new project, the working folder set to the program folder. Otherwise the
    /// fields hold that project's name and working folder.
    ProjectDialog(CProjectLists& lists, Prompts& prompts, const std::string& oldName,
                  QWidget* parent = nullptr);

    /// The name the project has after OK.
    std::string ProjectName() const;

  public slots:
    void accept() override;

  private:
    void Browse();

    CProjectLists& m_Lists;
    Prompts& m_Prompts;
    std::string m_sOldName;
    QLineEdit* m_pName;
    QLineEdit* m_pFolder;
};
