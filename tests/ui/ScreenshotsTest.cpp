// docs/screenshots shows the window as it is: the pictures made now list the same
// sizes and texts as the committed list, and each committed picture has the size its
// list gives. When the window changes, `cmake --build build --target screenshots`
// makes them again.

#include "ScreenshotSet.h"

#include <QImageReader>
#include <QtTest>

using namespace tavlik;

namespace {

const QDir kCommitted(QStringLiteral(TAVLIK_SOURCE_DIR "/docs/screenshots"));

QStringList ReadList(const QDir& folder)
{
    QFile file(folder.filePath(QString::fromLatin1(test::kScreenshotList)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class ScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }

    void thePicturesShowTheWindowAsItIs()
    {
        QTemporaryDir made;
        test::ScreenshotSet pictures{QDir(made.path())};
        QVERIFY(pictures.Make(QStringLiteral(TAVLIK_SOURCE_DIR "/examples/blink.hex")));
        const QStringList now = ReadList(QDir(made.path()));
        const QStringList committed = ReadList(kCommitted);
        QVERIFY(!now.isEmpty());
        // The first line that differs, for the one who changed the window.
        for (qsizetype i = 0; i < std::max(now.size(), committed.size()); ++i) {
            const QString made = i < now.size() ? now[i] : QStringLiteral("(nothing)");
            const QString kept = i < committed.size() ? committed[i] : QStringLiteral("(nothing)");
            QVERIFY2(made == kept, qPrintable(QStringLiteral("line %1 of %2: now \"%3\", docs/screenshots has \"%4\"; "
                                                             "make them again: cmake --build build --target screenshots")
                                                  .arg(i + 1)
                                                  .arg(QString::fromLatin1(test::kScreenshotList), made, kept)));
        }
    }

    void eachCommittedPictureHasTheSizeItsListGives()
    {
        const QStringList committed = ReadList(kCommitted);
        QStringList pictures;
        for (const QString& line : committed) {
            if (line.startsWith(u' '))
                continue;
            const QStringList parts = line.split(u' ');
            QCOMPARE(parts.size(), 2);
            const QStringList size = parts[1].split(u'x');
            QImageReader reader(kCommitted.filePath(parts[0]));
            QVERIFY2(reader.canRead(), qPrintable(parts[0]));
            QCOMPARE(reader.size(), QSize(size[0].toInt(), size[1].toInt()));
            pictures << parts[0];
        }
        // And no picture that the list does not name.
        QStringList files = kCommitted.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        pictures.sort();
        QCOMPARE(files, pictures);
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "ScreenshotsTest.moc"
