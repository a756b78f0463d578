#pragma once
// Icon 128 of the tool, drawn at 32 x 32 and 16 x 16; the installed theme icons are
// drawn from the same painting.

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace tavlik {

// Paints the icon into the square 0, 0, size, size of painter's device.
void PaintAppIcon(QPainter& painter, int size);
QPixmap DrawAppIcon(int size);
QIcon AppIcon();

} // namespace tavlik
