// tavlik-icon-export DIRECTORY SIZE...: writes the theme icons, drawn by the window's own
// icon painting, as DIRECTORY/SIZExSIZE/apps/tavlik.png for each SIZE and as
// DIRECTORY/scalable/apps/tavlik.svg. A build step, not installed.
// tavlik-icon-export --ico FILE SIZE...: writes the same icon at each SIZE into one
// Windows icon file, the one tavlik.exe carries (packaging/windows/tavlik.ico).

#include "ui/AppIcon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kScalableSize = 32; // the painting's own grid

QImage Draw(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    tavlik::PaintAppIcon(painter, size);
    painter.end();
    return image;
}

bool WritePng(const QDir& root, int size)
{
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    if (!root.mkpath(folder))
        return false;
    return Draw(size).save(root.filePath(folder + QStringLiteral("/tavlik.png")));
}

void AppendLittleEndian(QByteArray& bytes, unsigned value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An icon file whose images are PNG streams, which Windows reads since Vista: a header,
// one directory entry per size, then the images. Sizes up to 256; 256 is written as 0.
bool WriteIco(const QString& path, const std::vector<int>& sizes)
{
    std::vector<QByteArray> images;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (size > 256 || !Draw(size).save(&buffer, "PNG"))
            return false;
        images.push_back(png);
    }
    QByteArray file;
    AppendLittleEndian(file, 0, 2); // reserved
    AppendLittleEndian(file, 1, 2); // an icon, not a cursor
    AppendLittleEndian(file, static_cast<unsigned>(sizes.size()), 2);
    unsigned offset = 6 + 16 * static_cast<unsigned>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const unsigned side = sizes[i] == 256 ? 0 : static_cast<unsigned>(sizes[i]);
        AppendLittleEndian(file, side, 1);
        AppendLittleEndian(file, side, 1);
        AppendLittleEndian(file, 0, 1); // no palette
        AppendLittleEndian(file, 0, 1);
        AppendLittleEndian(file, 1, 2); // planes
        AppendLittleEndian(file, 32, 2); // bits per pixel
        AppendLittleEndian(file, static_cast<unsigned>(images[i].size()), 4);
        AppendLittleEndian(file, offset, 4);
        offset += static_cast<unsigned>(images[i].size());
    }
    for (const QByteArray& image : images)
        file.append(image);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size() && out.flush();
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
        std::fputs("usage: tavlik-icon-export DIRECTORY SIZE... | --ico FILE SIZE...\n", stderr);
        return 2;
    }
    if (QByteArray(argv[1]) == "--ico") {
        std::vector<int> sizes;
        for (int i = 3; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        const bool sizesOk = argc > 3 && std::all_of(sizes.begin(), sizes.end(), [](int size) { return size > 0 && size <= 256; });
        if (!sizesOk || !WriteIco(QString::fromLocal8Bit(argv[2]), sizes)) {
            std::fputs("tavlik-icon-export: cannot write the icon file\n", stderr);
            return 1;
        }
        return 0;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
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
