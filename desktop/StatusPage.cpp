#include "desktop/StatusPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "desktop/QuillmarkTexts.h"
#include "profile/CProjectLists.h"

StatusPage::StatusPage(CProjectLists& lists, Prompts& prompts, QWidget* parent)
    : QWidget(parent), m_Lists(lists), m_Prompts(prompts), m_pProjects(new QLabel(this)) {
    setObjectName("statusPage");
    m_pProjects->setObjectName("statusPageProjects");
    m_pProjects->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString("<b>%1</b>").arg(qmtext::kStatusPage), this));
    layout->addWidget(m_pProjects, 1);
}

void StatusPage::PageShown() {
    QStringList names;
    for (const _PROJECT_INFO& project : m_Lists.Projects())
        names << QString::fromStdString(project.name);
    m_pProjects->setText(names.join('\n'));
}
