/*
 * Paints a chart model onto any QPainter and reports where bars and slices ended up. PaintChart
 * saves the painter, clips to the area and paints it white. It then shows a message, the bars or
 * the pie, and restores the painter. Bars come from the scrolling or fitted layout and are drawn
 * with value texts and labels; the pie comes from LayoutPieSlices and PlacePieLabels. The returned
 * hits feed either RecordBarRects, whose stored rectangles BarTipIndex reads, or PieTipIndex.
 */
#include "report/charts/ChartPainter.h"

#include <QFontMetrics>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

#include "report/charts/BarLayout.h"
#include "report/charts/PieLayout.h"

namespace {

constexpr int kBarFontPixels = 15;
constexpr int kPieFontPixels = 12;
constexpr int kFittedMargin = 20;

QFont FontOfPixels(const QString& family, int pixels) {
    QFont font(family);
    // Kept at 1 or more, since a pixel size must be positive.
    font.setPixelSize(std::max(pixels, 1));
    return font;
}

/// The pixel height of `font` on the painter's device.
int PixelHeight(const QFont& font, const QPaintDevice* device) {
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    // Without a device, 96 dpi is assumed; for example, 12 points at 96 dpi give 16 pixels.
    const int dpi = device ? device->logicalDpiY() : 96;
    return std::max(static_cast<int>(std::lround(font.pointSizeF() * dpi / 72)), 1);
}

/// The chart's font for bar or label texts at its own size, or the caller's font at that size.
QFont TextFont(const ChartPaintOptions& options, const QPaintDevice* device, int ownPixels) {
    if (options.textFont) {
        QFont font = *options.textFont;
        font.setPixelSize(PixelHeight(font, device));  // pixels, because the fitted layout scales it
        return font;
    }
    return FontOfPixels(QStringLiteral("Tahoma"), ownPixels);
}

QBrush BrushOf(const ChartModel& model, int index) {
    // The brush helpers give -1 when the scheme has no brushes, and the bar or slice is then only
    // outlined.
    return index >= 0 ? QBrush(model.Brushes()[index]) : QBrush(Qt::NoBrush);
}

void DrawMessage(QPainter& painter, const QRect& area, const QString& text) {
    QFont font(QStringLiteral("MS Shell Dlg"));
    // MessageFontTenths chooses a size in tenths of a point from the area and a width measure. The
    // measure changes the font as it goes, so the chosen size is set again afterwards.
    const int tenths = MessageFontTenths(area.size(), [&](int size) {
        font.setPointSizeF(size / 10.0);
        return QFontMetrics(font, painter.device()).horizontalAdvance(text);
    });
    font.setPointSizeF(tenths / 10.0);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}

/// A rectangle outlined in one pixel of the pen and filled with the brush, covering `rect` exactly.
void DrawBar(QPainter& painter, const QRect& rect, const QBrush& brush, bool highlighted) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    painter.setPen(QPen(Qt::black, highlighted ? 3 : 1));
    painter.setBrush(brush);
    // With a 1-pixel pen, drawRect covers one pixel more to the right and below, so the outline is
    // drawn one pixel in to stay within the rectangle.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void PaintBars(QPainter& painter, const QRect& area, const ChartModel& model,
               const ChartPaintOptions& options, ChartHits& hits) {
    const auto& items = model.Items();
    std::vector<BarPlacement> bars;
    QFont font = TextFont(options, painter.device(), kBarFontPixels);
    if (options.fittedBars) {
        // For example, a page 3 times the window width gives 60-pixel margins.
        const int margin = static_cast<int>(kFittedMargin * options.marginScale);
        auto measure = [&](const QString& text, int pixels) {
            QFont sized = font;
            sized.setPixelSize(pixels);
            const QFontMetrics metrics(sized, painter.device());
            return QSize(metrics.horizontalAdvance(text), metrics.height());
        };
        FittedBars fitted =
            FittedBarLayout(area, items, model.Max(), margin, font.pixelSize(), options.numbers, measure);
        font.setPixelSize(fitted.fontHeight);
        bars = std::move(fitted.bars);
    } else {
        bars = ScrollingBarLayout(area, items, model.Max(), options.scroll, model.SlotWidth());
    }
    painter.setFont(font);
    const int brushCount = static_cast<int>(model.Brushes().size());
    // A label wider than its slot would run into its neighbours' labels: it is drawn smaller, down to a
    // readable size, and only then cut short (the tooltip and the documents keep the whole text).
    const int room =
        std::max((bars.size() > 1 ? bars[1].bar.left() - bars[0].bar.left() : area.width()) - 2, 1);
    // The room is the distance between two bars' left edges less 2 (38 for 40-pixel slots), or the
    // area width less 2 when there is one bar. Example: a 15-pixel font, room 38 and a label 76
    // wide give 7, which is raised to 9, and the text is then cut at 38.
    const auto drawLabel = [&](const QRect& box, const QString& label) {
        QFont labelFont = font;
        const int width = QFontMetrics(font).horizontalAdvance(label);
        if (width > room && font.pixelSize() > 0)
            labelFont.setPixelSize(std::max(9, font.pixelSize() * room / width));
        painter.setFont(labelFont);
        painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip,
                         QFontMetrics(labelFont).elidedText(label, Qt::ElideRight, room));
        painter.setFont(font);
    };
    for (const BarPlacement& bar : bars) {
        if (bar.bar.width() <= 0) {
            continue;  // more bars than pixels: a bar without width shows nothing, not even its texts
        }
        DrawBar(painter, bar.bar, BrushOf(model, BarBrushIndex(bar.item, brushCount)),
                bar.item == options.highlighted);
        painter.setPen(Qt::black);
        painter.drawText(bar.valueBox, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip,
                         FormatChartNumber(items[bar.item].value, options.numbers));
        drawLabel(bar.labelBox, items[bar.item].label);
        // Only bars that were actually drawn are recorded, so scrolled-off bars have no hit.
        hits.bars.push_back(BarHit{bar.item, bar.bar});
    }
}

void PaintPie(QPainter& painter, const QRect& area, const ChartModel& model, const ChartPaintOptions& options,
              ChartHits& hits) {
    const auto& items = model.Items();
    const QFont font = TextFont(options, painter.device(), kPieFontPixels);
    const QFontMetrics metrics(font, painter.device());
    // The item count is capped so that it stays within an int.
    const int radius = PieRadius(area.size(), static_cast<int>(std::min<size_t>(items.size(), 1 << 20)),
                                 metrics.height(), metrics.horizontalAdvance(QLatin1Char(' ')));
    if (radius <= 0) {
        return;
    }
    const QPointF centre(area.left() + area.width() / 2, area.top() + area.height() / 2);
    const QRectF bounds(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius);
    hits.pieBounds = bounds.toAlignedRect();

    const PieSlices pie = LayoutPieSlices(items, model.Sum(), static_cast<int>(model.Brushes().size()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    std::vector<PieLabelRequest> requests;
    for (const PieSlice& slice : pie.slices) {
        QPainterPath path;
        // A full sweep is drawn as a plain ellipse rather than as a wedge from the centre.
        if (slice.sweepDegrees >= 360 - 1e-9) {
            path.addEllipse(bounds);
        } else {
            path.moveTo(centre);
            path.arcTo(bounds, slice.startDegrees, slice.sweepDegrees);
            path.closeSubpath();
        }
        // The pen width grows with the pie (radius 400 gives 2) and is at least 3 for the
        // highlighted slice; width 0 is Qt's one-pixel cosmetic pen.
        painter.setPen(QPen(Qt::black, std::max(radius / 200, slice.item == options.highlighted ? 3 : 0)));
        painter.setBrush(BrushOf(model, slice.brush));
        painter.drawPath(path);
        hits.slices.push_back(SliceHit{slice.item, path});
        const CNSChartValue& item = items[slice.item];
        requests.push_back(
            PieLabelRequest{slice.item, slice.startDegrees + slice.sweepDegrees / 2,
                            PieLabelText(item.label, item.value, model.Sum(), options.numbers)});
    }
    // The remainder that LayoutPieSlices gathers gets one label with item -1, centred on its
    // angle.
    if (pie.othersValue > 0) {
        requests.push_back(
            PieLabelRequest{-1, pie.othersStartDegrees + pie.othersSweepDegrees / 2, kOthersText});
    }
    // Label widths are measured in the same font the labels are drawn with.
    const PieLabels labels =
        PlacePieLabels(area, centre, radius, requests, metrics.height(),
                       [&](const QString& text) { return metrics.horizontalAdvance(text); });
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 0));
    for (const PieLabel& label : labels.labels) {
        const QPointF line[] = {label.circlePoint, label.elbow, label.lineEnd};
        painter.drawPolyline(line, 3);
        painter.drawText(label.textRect,
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine,
                         label.text);
    }
}

}  // namespace

ChartHits PaintChart(QPainter& painter, const QRect& area, const ChartModel& model,
                     const ChartPaintOptions& options) {
    ChartHits hits;
    // Saving and restoring keeps the clip, font, pen and brush set here from reaching the caller's
    // painter.
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(area, Qt::white);
    // !(Sum > 0) also catches a not-a-number sum.
    if (model.Items().empty() || !(model.Sum() > 0)) {
        DrawMessage(painter, area, kNoDataText);
    } else if (model.Type() == ChartType::Pie && BelowPieShare(model.Max(), model.Sum())) {
        DrawMessage(painter, area, kTooSmallText);
    } else if (model.Type() == ChartType::Bar) {
        PaintBars(painter, area, model, options, hits);
    } else {
        PaintPie(painter, area, model, options, hits);
    }
    painter.restore();
    return hits;
}

ChartPaintOptions PrintedChartOptions(const QFont& headingFont, int pageWidth, int windowWidth) {
    ChartPaintOptions options;
    options.fittedBars = true;
    options.textFont = headingFont;
    // A window width of 0 leaves the margins unscaled.
    options.marginScale = windowWidth > 0 ? static_cast<double>(pageWidth) / windowWidth : 1.0;
    return options;
}

void RecordBarRects(ChartModel& model, const ChartHits& hits) {
    // Cleared first so that bars not drawn this time, such as scrolled-off ones, keep no old
    // rectangle for BarTipIndex to hit.
    model.ClearBarRects();
    for (const BarHit& bar : hits.bars) {
        model.SetBarRect(bar.item, bar.rect);
    }
}

int PieTipIndex(const ChartHits& hits, QPoint point) {
    // The bounds test skips the path tests for points outside the pie; where paths overlap, the
    // first drawn slice wins.
    if (!hits.pieBounds.contains(point)) {
        return -1;
    }
    for (const SliceHit& slice : hits.slices) {
        if (slice.path.contains(QPointF(point))) {
            return slice.item;
        }
    }
    return -1;
}
