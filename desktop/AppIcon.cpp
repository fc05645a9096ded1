/*
 * Builds the application icon by painting vector shapes into pixmaps of several sizes and
 * collecting them in one QIcon. One painting routine works in 128 x 128 units, and the icon
 * builder scales the painter to each pixmap size before calling it, so every size is drawn from
 * the same shapes rather than resized from one bitmap.
 */
#include "desktop/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Paints the icon in its own 128 x 128 coordinates, the same shapes as the SVG.
void PaintIcon(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#1f4e79"));
    painter.drawRoundedRect(QRectF(4, 4, 120, 120), 18, 18);
    painter.setBrush(QColor("#8fc1e9"));
    // All three bars end at y 106, just above the baseline drawn at y 108.
    painter.drawRoundedRect(QRectF(22, 70, 16, 36), 2, 2);
    painter.drawRoundedRect(QRectF(66, 82, 16, 24), 2, 2);
    painter.setBrush(QColor("#b9dcf5"));
    painter.drawRoundedRect(QRectF(44, 52, 16, 54), 2, 2);

    QPainterPath quill;
    quill.moveTo(108, 18);
    quill.cubicTo(84, 24, 70, 44, 66, 70);
    quill.lineTo(72, 72);
    quill.cubicTo(80, 50, 94, 34, 108, 18);
    painter.setBrush(Qt::white);
    painter.drawPath(quill);
    QPainterPath vane;
    vane.moveTo(108, 18);
    vane.cubicTo(100, 34, 88, 50, 74, 64);
    vane.lineTo(70, 60);
    vane.cubicTo(82, 46, 96, 30, 108, 18);
    painter.setBrush(QColor("#f2c14e"));
    painter.drawPath(vane);

    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(18, 108), QPointF(110, 108));
    // This stroke starts at (66, 70), where the quill path begins its tip.
    painter.drawLine(QPointF(66, 70), QPointF(60, 86));
}

}  // namespace

QIcon QuillmarkIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        // A new QPixmap's contents are undefined, so it is cleared first and the corners outside
        // the rounded square stay transparent.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // The factor maps the 128-unit drawing onto the pixmap, e.g. 16 / 128 = 0.125 for the
        // smallest and 2 for 256.
        painter.scale(size / 128.0, size / 128.0);
        PaintIcon(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
