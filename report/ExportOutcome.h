// Public: what an export of statistics documents reports back: every document or image that failed,
// with its path and the content it belongs to, so that each program can word its own messages.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/ReportResult.h"

/// The step of the export that a failure belongs to.
enum class ExportStep {
    ContentPage,  // a content's page of day links: the pages of the later contents were not written
    DayPage,      // one day page: only that day is missing
    Workbook,     // a content's workbook: the workbooks of the later contents were not written
    Summary,      // Report.html
    Period,       // the period or the bucket count is out of range: nothing was written
    ChartImage,   // one chart image
};

struct ExportFailure {
    ExportStep step = ExportStep::Summary;
    ReportResult result;    // status and the path concerned
    std::string contentId;  // the content concerned, when there is one
    std::string fileName;
};

struct ExportOutcome {
    std::vector<ExportFailure> failures;  // in the order they happened

    bool Ok() const { return failures.empty(); }

    void Add(ExportStep step, ReportResult result, const std::string& contentId = {},
             const std::string& fileName = {}) {
        ExportFailure& failure = failures.emplace_back();
        failure.step = step;
        failure.result = std::move(result);
        failure.contentId = contentId;
        failure.fileName = fileName;
    }
};
