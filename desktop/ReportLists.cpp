/*
 * Sets up and reads the list views of the report pages. MakeReportList configures a flat,
 * row-selecting tree widget whose header clicks sort ascending, and TextRow supplies the
 * case-insensitive comparison that sort uses. ChosenRows picks the rows an action works on, and
 * DescriptionTitles supplies column titles.
 */
#include "desktop/ReportLists.h"

#include <QHeaderView>

#include "desktop/QuillmarkTexts.h"

bool TextRow::operator<(const QTreeWidgetItem& other) const {
    // An item not yet in a tree widget compares on column 0.
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
}

QTreeWidget* MakeReportList(const char* name, bool multiSelection, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(multiSelection ? QAbstractItemView::ExtendedSelection
                                          : QAbstractItemView::SingleSelection);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    // The sort is always ascending: clicking the same header again does not reverse the order, and
    // the sort indicator stays hidden.
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list,
                     [list](int column) { list->sortItems(column, Qt::AscendingOrder); });
    return list;
}

void SetListColumns(QTreeWidget* list, const QStringList& titles, const std::vector<int>& widths) {
    // When fewer widths than titles are given, the remaining columns keep their default width.
    list->setColumnCount(static_cast<int>(titles.size()));
    list->setHeaderLabels(titles);
    for (std::size_t i = 0; i < widths.size(); ++i)
        list->setColumnWidth(static_cast<int>(i), widths[i]);
}

std::vector<QTreeWidgetItem*> ChosenRows(QTreeWidget* list) {
    std::vector<QTreeWidgetItem*> chosen, all;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        all.push_back(row);
        if (row->isSelected())
            chosen.push_back(row);
    }
    // Hands back the item pointers only; the list still owns the rows.
    return chosen.empty() ? all : chosen;
}

QStringList DescriptionTitles(const std::string& d1, const std::string& d2, const std::string& d3) {
    auto title = [](const std::string& text, const char* fallback) {
        return text.empty() ? QString(fallback) : QString::fromStdString(text);
    };
    return {title(d1, qmtext::kDescription1), title(d2, qmtext::kDescription2),
            title(d3, qmtext::kDescription3)};
}
