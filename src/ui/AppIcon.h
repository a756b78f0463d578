#pragma once
// Icon 128 of the tool, drawn at 32 x 32 and 16 x 16.

#include <QIcon>
#include <QPixmap>

namespace tavlik {

QPixmap DrawAppIcon(int size);
QIcon AppIcon();

} // namespace tavlik
