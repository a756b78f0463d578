// The icon tavlik.exe carries (packaging/windows/tavlik.ico, written by
// tavlik-icon-export --ico) is the window's own icon painting at each of its sizes: a
// change to the painting that the file missed fails here.

#include "ui/AppIcon.h"

#include <QImageReader>
#include <QtTest>

#include <cstdlib>

class AppIconFileTest : public QObject {
    Q_OBJECT

private slots:
    void theIconFileHoldsThePaintingAtEachSize()
    {
        QImageReader reader(QStringLiteral(TAVLIK_SOURCE_DIR "/packaging/windows/tavlik.ico"), "ico");
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        QList<int> sizes;
        do {
            const QImage stored = reader.read().convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!stored.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(stored.width(), stored.height());
            const int size = stored.width();
            sizes << size;
            QImage painted(size, size, QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            QPainter painter(&painted);
            tavlik::PaintAppIcon(painter, size);
            painter.end();
            painted = painted.convertToFormat(QImage::Format_ARGB32);
            // Another build of Qt may round an edge pixel apart by a step or two.
            int worst = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const QRgb a = stored.pixel(x, y);
                    const QRgb b = painted.pixel(x, y);
                    for (int shift : {0, 8, 16, 24})
                        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
                }
            QVERIFY2(worst <= 3, qPrintable(QStringLiteral("%1 px: a channel %2 apart").arg(size).arg(worst)));
        } while (reader.jumpToNextImage());
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, QList<int>({16, 24, 32, 48, 256}));
    }
};

QTEST_MAIN(AppIconFileTest)
#include "AppIconFileTest.moc"
