/*
 * Saves charts as image files. The image is encoded into memory first, and the bytes then go to
 * platform::ReplaceFile in one step, whose errno is mapped to a report status. NewChartImage gives
 * the white canvas, ChartModelOf builds the model, and SavePaintedChart paints the chart before
 * saving.
 */
#include "report/charts/ChartImageFile.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cerrno>

#include "platform/Files.h"

ReportResult SaveChartImage(const QImage& image, const std::string& path, const char* format) {
    if (image.isNull()) {
        return ReportResult{ReportStatus::ImageFailed, path};
    }
    // Because encoding happens in memory, a failed encoding returns before the file is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // 24 bits per pixel: the BMP writer keeps 8-bit images indexed, so hand it a true-colour one.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        return ReportResult{ReportStatus::ImageFailed, path};
    }
    const int error = platform::ReplaceFile(path, std::string_view(bytes.constData(), bytes.size()),
                                            platform::Durability::Synced);
    if (error == 0) {
        return ReportResult{};
    }
    // Errors meaning the file could not be created in the folder count as OpenFailed; any other
    // error, such as a full disk, counts as WriteFailed.
    const bool notCreated =
        error == ENOENT || error == EACCES || error == EROFS || error == ENOTDIR || error == EPERM;
    return ReportResult{notCreated ? ReportStatus::OpenFailed : ReportStatus::WriteFailed, path};
}

QImage NewChartImage(int width, int height) {
    if (width <= 0 || height <= 0) {
        return QImage();
    }
    QImage image(width, height, QImage::Format_RGB32);
    // A size too large to allocate yields a null image, which is left unfilled.
    if (!image.isNull()) {
        image.fill(Qt::white);
    }
    return image;
}

ChartModel ChartModelOf(ChartKind kind, const std::vector<ChartItem>& items, int colorScheme) {
    ChartModel model;
    model.SetType(kind == ChartKind::Bar ? ChartType::Bar : ChartType::Pie);
    model.SetColorScheme(colorScheme);
    for (const ChartItem& item : items) {
        model.AddValue(item.value, QString::fromStdString(item.label));
    }
    return model;
}

ReportResult SavePaintedChart(QImage& image, const ChartModel& model, const ChartPaintOptions& options,
                              const std::string& path, const char* format) {
    QPainter painter;
    if (image.isNull() || !painter.begin(&image)) {
        return ReportResult{ReportStatus::ImageFailed, path};
    }
    PaintChart(painter, image.rect(), model, options);
    // The painter is ended before encoding so that the image is no longer being painted on.
    painter.end();
    return SaveChartImage(image, path, format);
}
