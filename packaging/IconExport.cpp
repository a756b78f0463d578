// tavlik-icon-export DIRECTORY SIZE...: writes the theme icons, drawn by the window's own
// icon painting, as DIRECTORY/SIZExSIZE/apps/tavlik.png for each SIZE and as
// DIRECTORY/scalable/apps/tavlik.svg. A build step, not installed.

#include "ui/AppIcon.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kScalableSize = 32; // the painting's own grid

bool WritePng(const QDir& root, int size)
{
    // arg replaces both %1 places, so 48 gives 48x48/apps.
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    if (!root.mkpath(folder))
        return false;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; whatever the painting leaves out must be transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    tavlik::PaintAppIcon(painter, size);
    painter.end();
    return image.save(root.filePath(folder + QStringLiteral("/tavlik.png")));
}

bool WriteSvg(const QDir& root)
{
    if (!root.mkpath(QStringLiteral("scalable/apps")))
        return false;
    QSvgGenerator svg;
    svg.setFileName(root.filePath(QStringLiteral("scalable/apps/tavlik.svg")));
    svg.setSize(QSize(kScalableSize, kScalableSize));
    // Size and view box are equal, so one unit of the painting is one unit of the SVG.
    svg.setViewBox(QRect(0, 0, kScalableSize, kScalableSize));
    svg.setTitle(QStringLiteral("Tavlik"));
    // Declared after svg so that it is destroyed first, also on the early return; a painter must
    // not outlive its device.
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    tavlik::PaintAppIcon(painter, kScalableSize);
    return painter.end();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: tavlik-icon-export DIRECTORY SIZE...\n", stderr);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // atoi gives 0 for text that is no number, which the range check turns away; sizes run
        // from 1 to 1024. The first failure ends the run and leaves the icons already written.
        if (size <= 0 || size > 1024 || !WritePng(root, size)) {
            std::fprintf(stderr, "tavlik-icon-export: cannot write the %s px icon\n", argv[i]);
            return 1;
        }
    }
    if (!WriteSvg(root)) {
        std::fputs("tavlik-icon-export: cannot write the scalable icon\n", stderr);
        return 1;
    }
    return 0;
}
