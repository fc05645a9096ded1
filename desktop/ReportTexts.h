// Public: the texts of Quillmark's statistics and status pages, previews and printing.
#pragma once

namespace qmtext {

// Statistics page and the choice of period.
inline constexpr const char* kReportButton = "Report";
inline constexpr const char* kCreateProjectFirst = "Please create a project first.";
// Window title of ReportChoiceDialog. kFrom and kTo label its two rows, and kTypeTime and
// kTypeContent label its report-kind radios.
inline constexpr const char* kChooseInterval = "Choose Time Interval";
inline constexpr const char* kFrom = "From";
inline constexpr const char* kTo = "To";
inline constexpr const char* kTypeTime = "Time";
inline constexpr const char* kTypeContent = "Content (File)";
// Also serves as the progress text while Export Report runs.
inline constexpr const char* kPreparingChart = "Preparing chart...";
inline constexpr const char* kUnreadFiles = "Some billing files could not be read to their end:\n%1";

// Previews.
inline constexpr const char* kPreviewByFile = "Statistic Report (Content)";
inline constexpr const char* kPreviewByTime = "Statistic Report (Time)";
inline constexpr const char* kBar = "Bar";
inline constexpr const char* kPie = "Pie";
inline constexpr const char* kCount = "Count";
// Label of the Duration radio. The printed heading says "Unit Type: Duration" instead, through
// UnitTypeLine.
inline constexpr const char* kDurationSec = "Duration (sec.)";
inline constexpr const char* kPrint = "Print";
inline constexpr const char* kPrintAll = "Print All Charts";
inline constexpr const char* kExportReport = "Export Report";
inline constexpr const char* kExportCsv = "Export CSV";
inline constexpr const char* kSavePdf = "Save as PDF";
inline constexpr const char* kOpen = "Open";
inline constexpr const char* kClose = "Close";
// Shown when the export job does not finish; the files already written stay in the folder.
inline constexpr const char* kExportIncomplete =
    "The export was cancelled: the folder holds an incomplete report.";
// ReportPreview fills %1 with the path of the failing file through QString::arg, so the
// placeholder must stay.
inline constexpr const char* kImageFailed = "Error: Create File %1 Fail";
inline constexpr const char* kCsvFilter = "CSV Files (*.csv)";
inline constexpr const char* kPdfFilter = "PDF Files (*.pdf)";

// Printing.
inline constexpr const char* kTooManyBars =
    "The bar chart contains too many items (over 30).\nThe printing result may be too small to read. \nAre "
    "you sure to print it?";
// kTooManyBars above names 30, matching kBarQuestionAbove in ReportPreview.cpp, so the two must
// change together. PrintTo shows this text when printing never starts, and kPageFailed when a page
// fails.
inline constexpr const char* kPrinterFailed =
    "Fail to start printer. Please check the selected printer and try again.";
inline constexpr const char* kPageFailed = "Fail to print the page.";

// Player status page.
inline constexpr const char* kPeriodLabel = "Period:";
inline constexpr const char* kMinutes = "minutes";
inline constexpr const char* kRefresh = "Refresh";
inline constexpr const char* kExport = "Export";
inline constexpr const char* kConnectionSummary = "Connection Summary";
inline constexpr const char* kStatusColumn = "Status";
inline constexpr const char* kLogTimeColumn = "Log Time";
inline constexpr const char* kSummaryColumn = "Summary";
// Two filters separated by ";;", as Qt file dialogs expect. The default name in kStatusFileName
// ends in .txt, which matches the first filter.
inline constexpr const char* kStatusFilter = "Text Files (*.txt);;Excel Files (*.xls)";
inline constexpr const char* kStatusFileName = "StatusReport.txt";

}  // namespace qmtext
