/*
 * A dialog for a project's name and working folder. The constructor fills the fields from the
 * project lists, and Browse picks a folder and remembers the choice in QSettings. accept hands
 * both texts to SubmitProjectForm and closes only when the result is done. Otherwise it shows the
 * message and puts the focus on the field the result names, leaving the dialog open.
 */
#include "desktop/ProjectDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include "desktop/ProjectForm.h"
#include "desktop/Prompts.h"
#include "desktop/QuillmarkTexts.h"

namespace {

// The fields take as many characters as the project dialog always has.
constexpr int kMaxFieldChars = 255;

// The browse dialog starts from this setting when the folder field is empty, and the last chosen
// folder is stored under it.
const char* kBrowseFolderKey = "folders/workingFolder";

}  // namespace

ProjectDialog::ProjectDialog(CProjectLists& lists, Prompts& prompts, const std::string& oldName,
                             QWidget* parent)
    : QDialog(parent),
      m_Lists(lists),
      m_Prompts(prompts),
      m_sOldName(oldName),
      m_pName(new QLineEdit(this)),
      m_pFolder(new QLineEdit(this)) {
    setObjectName("projectDialog");
    setWindowTitle(oldName.empty() ? qmtext::kNewProjectTitle : qmtext::kEditProjectTitle);
    m_pName->setObjectName("nameEdit");
    m_pName->setAccessibleName(qmtext::kProjectNameLabel);
    // setMaxLength counts QString characters, not bytes; SubmitProjectForm separately limits the
    // UTF-8 name to 255 bytes, which 200 non-ASCII characters can already exceed.
    m_pName->setMaxLength(kMaxFieldChars);
    m_pFolder->setObjectName("folderEdit");
    m_pFolder->setAccessibleName(qmtext::kWorkingFolderLabel);
    m_pFolder->setMaxLength(kMaxFieldChars);
    m_pFolder->setMinimumWidth(320);

    auto* browse = new QPushButton(qmtext::kBrowse, this);
    browse->setObjectName("browseButton");
    connect(browse, &QPushButton::clicked, this, &ProjectDialog::Browse);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_pFolder);
    folderRow->addWidget(browse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &ProjectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProjectDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(qmtext::kProjectNameField, m_pName);
    form->addRow(qmtext::kWorkingFolderField, folderRow);
    form->addRow(buttons);

    if (oldName.empty()) {
        m_pFolder->setText(QString::fromStdString(lists.ProgramFolder()));
    } else if (int index = lists.IndexOf(oldName); index >= 0) {
        const _PROJECT_INFO& project = lists.Projects()[static_cast<std::size_t>(index)];
        m_pName->setText(QString::fromStdString(project.name));
        m_pFolder->setText(QString::fromStdString(project.log_rec_path));
    }
    m_pName->setFocus();
}

std::string ProjectDialog::ProjectName() const {
    return m_pName->text().toStdString();
}

void ProjectDialog::Browse() {
    QString start =
        m_pFolder->text().isEmpty() ? QSettings().value(kBrowseFolderKey).toString() : m_pFolder->text();
    QString folder = m_Prompts.ChooseFolder(qmtext::kChooseFolder, start);
    // An empty answer from the folder prompt leaves the field and the setting unchanged.
    if (folder.isEmpty())
        return;
    m_pFolder->setText(folder);
    QSettings().setValue(kBrowseFolderKey, folder);
}

void ProjectDialog::accept() {
    ProjectFormResult result = SubmitProjectForm(m_Lists, m_sOldName, m_pName->text().toStdString(),
                                                 m_pFolder->text().toStdString());
    if (result.Done()) {
        QDialog::accept();
        return;
    }
    m_Prompts.Warn(QString::fromStdString(result.message));
    // A result with Field::None, such as a failed save, leaves the focus where it is.
    if (result.focus == ProjectFormResult::Field::Name)
        m_pName->setFocus();
    else if (result.focus == ProjectFormResult::Field::Folder)
        m_pFolder->setFocus();
}
