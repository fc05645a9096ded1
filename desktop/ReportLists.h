// Public: the list views of the statistics and status pages: full-row selection, grid-like rows and a
// click on a column header that sorts by its text, ascending, without regard to case.
#pragma once

#include <QStringList>
#include <QTreeWidget>

#include <string>
#include <vector>

/// A row that compares by the text of the sorted column without regard to case.
class TextRow : public QTreeWidgetItem {
  public:
    explicit TextRow(const QStringList& texts) : QTreeWidgetItem(texts) {}
    bool operator<(const QTreeWidgetItem& other) const override;
};

/// A list with the given column titles and widths; header clicks sort it.
QTreeWidget* MakeReportList(const char* name, bool multiSelection, QWidget* parent);
void SetListColumns(QTreeWidget* list, const QStringList& titles, const std::vector<int>& widths);

/// The rows in list order: the selected ones, or all of them when none is selected.
std::vector<QTreeWidgetItem*> ChosenRows(QTreeWidget* list);

/// The three description titles of a profile, an empty one shown as "Description-<n>".
QStringList DescriptionTitles(const std::string& d1, const std::string& d2, const std::string& d3);
