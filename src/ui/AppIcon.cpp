/*
 * Draws the application icon from vector shapes on a 32 by 32 grid: AppIcon collects two pixmaps
 * from DrawAppIcon, which hands PaintAppIcon a painter on a cleared pixmap.
 */
#include "ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace tavlik {

// A chip with a pin row on each side and an arrow going into it: a program being
// written into a microcontroller.
void PaintAppIcon(QPainter& painter, int size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are grid units; at size 16 the factor is 0.5. The scale and the later
    // pen and brush stay set on the caller's painter.
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
    for (int pin = 0; pin < 4; ++pin) {
        painter.drawRect(QRectF(3, 9 + pin * 5, 4, 2.5));
        painter.drawRect(QRectF(25, 9 + pin * 5, 4, 2.5));
    }
    painter.setBrush(QColor(0x20, 0x20, 0x28));
    painter.drawRoundedRect(QRectF(7, 6, 18, 23), 2, 2);
    painter.setBrush(QColor(0x60, 0x60, 0x68));
    painter.drawEllipse(QRectF(9, 8, 3, 3));

    // Drawn last, so that it covers the chip's top edge at y = 6.
    QPainterPath arrow;
    arrow.moveTo(13, 2);
    arrow.lineTo(19, 2);
    arrow.lineTo(19, 14);
    arrow.lineTo(23, 14);
    arrow.lineTo(16, 23);
    arrow.lineTo(9, 14);
    arrow.lineTo(13, 14);
    arrow.closeSubpath();
    painter.setBrush(QColor(0xF0, 0xA0, 0x10));
    painter.setPen(QPen(QColor(0x80, 0x40, 0x00), 1));
    painter.drawPath(arrow);
}

QPixmap DrawAppIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PaintAppIcon(painter, size);
    return pixmap;
}

QIcon AppIcon()
{
    QIcon icon;
    icon.addPixmap(DrawAppIcon(32));
    icon.addPixmap(DrawAppIcon(16));
    return icon;
}

} // namespace tavlik
