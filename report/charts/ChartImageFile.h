// Public: writing a drawn chart as an image file.
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include "report/ChartImages.h"
#include "report/ReportResult.h"
#include "report/charts/ChartModel.h"
#include "report/charts/ChartPainter.h"

/// The widest bar image made: wider bitmaps are refused rather than cut.
inline constexpr int kMaxChartImageWidth = 32767;

/// Encodes `image` as "BMP" (24 bits per pixel, bottom-up rows) or "JPEG" (the writer's default quality)
/// and replaces the file at `path` with it in one step: a failed encoding or write leaves the previous
/// file as it was. ImageFailed when the image is empty or cannot be encoded, OpenFailed when the folder
/// does not take the file, WriteFailed when writing it fails.
ReportResult SaveChartImage(const QImage& image, const std::string& path, const char* format);

/// A white 32-bit image of that size for a chart, or a null image when it cannot be made.
QImage NewChartImage(int width, int height);

/// The model of a chart image: the items in order with their values and labels, in a colour scheme.
ChartModel ChartModelOf(ChartKind kind, const std::vector<ChartItem>& items, int colorScheme);

/// Paints the chart over the whole image and saves it as SaveChartImage does; a null image or a painter
/// that cannot start is an image failure.
ReportResult SavePaintedChart(QImage& image, const ChartModel& model, const ChartPaintOptions& options,
                              const std::string& path, const char* format);
