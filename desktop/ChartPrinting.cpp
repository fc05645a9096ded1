/*
 * Prints chart pages through one QPainter opened on the printer. The print loop sizes a page
 * rectangle from the printer's paintable area and hands each page to the page renderer, which
 * draws the heading and gives the rest of the rectangle to the shared chart painter. Every page
 * after the first needs newPage first, and a failure there aborts the job.
 */
#include "desktop/ChartPrinting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "desktop/QuillmarkTexts.h"
#include "report/charts/ChartPainter.h"

QFont HeadingFont() {
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPointSize(12);
    return font;
}

void RenderPage(QPainter& painter, const QRect& page, const PrintedPage& content, int windowWidth) {
    const QFont font = HeadingFont();
    painter.save();
    painter.setFont(font);
    // The heading is measured with the printer's metrics, so its size matches the device
    // resolution, and its bottom decides where the chart starts.
    const QRect heading = QFontMetrics(font, painter.device())
                              .boundingRect(page, Qt::AlignLeft | Qt::AlignTop, content.heading);
    painter.fillRect(heading, Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(page, Qt::AlignLeft | Qt::AlignTop, content.heading);
    painter.restore();
    // The height runs to the page's last row: page bottom 999 and heading bottom 99 give top 100,
    // height 900, bottom 999.
    const QRect chart(page.left(), heading.bottom() + 1, page.width(), page.bottom() - heading.bottom());
    PaintChart(painter, chart, content.chart, PrintedChartOptions(font, page.width(), windowWidth));
}

PrintOutcome PrintPages(QPrinter& printer, const std::vector<PrintedPage>& pages, int windowWidth) {
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome::NotStarted;
    const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            printer.abort();
            return PrintOutcome::PageFailed;
        }
        RenderPage(painter, page, pages[i], windowWidth);
    }
    // Ending the painter finishes the job; a failure there is reported as PageFailed too.
    return painter.end() ? PrintOutcome::Printed : PrintOutcome::PageFailed;
}

void PreparePrinter(QPrinter& printer) {
    printer.setDocName(qmtext::kAppName);
}
