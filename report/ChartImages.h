// Public: how the document writers get their chart images without linking any drawing library.
// report/charts/ implements it: BMP images sized by the screen's chart area for the desktop program,
// fixed-size JPEG images for the mailer.
#pragma once

#include <string>
#include <vector>

#include "report/ReportResult.h"

/// One bar or slice: its value (counts or seconds) and its label (content ID or bucket date).
struct ChartItem {
    double value = 0;
    std::string label;
};

enum class ChartKind { Bar, Pie };

class ChartImages {
  public:
    virtual ~ChartImages() = default;

    /// The file name ending of this program's images: ".bmp" or ".jpg".
    virtual std::string Extension() const = 0;

    /// Draws the items as the given chart and saves the image at `path` (replacing it atomically).
    virtual ReportResult Save(ChartKind kind, const std::vector<ChartItem>& items, const std::string& path) = 0;
};
