// Public: the mailer's chart images: JPEG files of fixed height in the colour scheme, whole-number texts.
#pragma once

#include "report/ChartImages.h"

/// Bar images are 40 × (items + 1) by 293 pixels, pie images 503 × 293; a chart without items or with
/// all values 0 is 503 × 293 and shows "No data!".
class MailerChartImages : public ChartImages {
  public:
    static constexpr int kHeight = 293;
    static constexpr int kPieWidth = 503;

    std::string Extension() const override { return ".jpg"; }
    ReportResult Save(ChartKind kind, const std::vector<ChartItem>& items, const std::string& path) override;
};
