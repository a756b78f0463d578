// The window's texts in one language at a time, and the texts that help: the remote
// name's problem in the window's language, Qt's file list with the sizes and dates of
// the language chosen.

#include "UiTestSupport.h"
#include "portnames/RemotePortName.h"
#include "ui/FileDialogs.h"
#include "ui/RemotePortProblems.h"
#include "ui/WindowLanguage.h"

#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QHeaderView>
#include <QTreeView>
#include <QtTest>

using namespace tavlik;

namespace {

const QLocale kRussianSystem(QLocale::Russian, QLocale::Russia);

bool HasCyrillic(const QString& text) { return text.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]"))); }

// A name for every problem the port names layer can find in one.
const char* const kWrongNames[] = {
    "fixture:4000",
    "rfc2217://",
    "rfc2217://:4000",
    "rfc2217://host",
    "rfc2217://host:99999",
    "rfc2217://ho st:4000",
    "rfc2217://[not-an-address]:4000",
    "rfc2217://[fe80::1]:4000",
    "rfc2217://[fe80::1%e/th]:4000",
    "rfc2217://[::1]",
    "rfc2217://host:4000?connect-timeout=0",
    "rfc2217://host:4000?speed=9600",
    "rfc2217://::1:4000",
};

} // namespace

class WindowTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("tavlik"));
        QLocale::setDefault(kRussianSystem); // a Russian system
    }
    void cleanup() { UseWindowLanguage(*qApp, WindowLanguage::Russian); }

    void aRemoteNamesProblemComesInTheWindowsLanguage()
    {
        QStringList unknown;
        for (const char* name : kWrongNames) {
            std::string problem;
            QVERIFY2(!ParseRemotePortName(name, problem), name);
            QVERIFY(!problem.empty());
            UseWindowLanguage(*qApp, WindowLanguage::Russian);
            const QString russian = RemotePortProblemText(problem);
            if (!HasCyrillic(russian))
                unknown << QString::fromStdString(problem);
            QVERIFY(UseWindowLanguage(*qApp, WindowLanguage::English));
            // The catalogue gives back the words the command line uses.
            QCOMPARE(RemotePortProblemText(problem), QString::fromStdString(problem));
        }
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral(" | "))));
    }

    void qtsFileListWritesSizesInTheLanguageChosen()
    {
        // The test runs under LC_ALL=ru_RU.UTF-8: Qt's own list writes "4,88 KiB".
        if (QLocale::system().language() != QLocale::Russian)
            QSKIP("run with LC_ALL=ru_RU.UTF-8, as ctest does");
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("board.hex")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, ':'));
        file.close();
        const auto sizeShown = [&]() -> QString {
            QFileDialog dialog;
            FileDialogRequest request;
            request.InitialPath = file.fileName().toStdString();
            ConfigureFileDialog(dialog, request);
            auto* files = dialog.findChild<QFileSystemModel*>();
            const QModelIndex source = files->index(file.fileName(), 1);
            QTest::qWaitFor([&] { return files->size(source) == 5000; });
            // What the dialog's view shows: through its proxy, when it has one.
            QAbstractProxyModel* list = dialog.proxyModel();
            return (list != nullptr ? list->mapFromSource(source) : source).data().toString();
        };
        UseWindowLanguage(*qApp, WindowLanguage::Russian);
        QCOMPARE(sizeShown(), QLocale(kRussianSystem).formattedDataSize(5000)); // as before
        QVERIFY(UseWindowLanguage(*qApp, WindowLanguage::English));
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(sizeShown(), QStringLiteral("4.88 KiB"));
        UseWindowLanguage(*qApp, WindowLanguage::Russian);
        QCOMPARE(QLocale(), kRussianSystem);
    }

    void theFileListShowsItsColumnsWhole()
    {
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("a-rather-long-name-of-a-board_eep.hex"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(123456, ':'));
        file.close();
        QFileDialog dialog;
        FileDialogRequest request;
        request.InitialPath = name.toStdString();
        ConfigureFileDialog(dialog, request);
        dialog.setViewMode(QFileDialog::Detail);
        // As narrow as a dialog opens on a small screen: the name gives way, not the rest.
        dialog.resize(420, 300);
        dialog.show();
        auto* files = dialog.findChild<QFileSystemModel*>();
        QVERIFY(QTest::qWaitFor([&] { return files->size(files->index(name)) == 123456; }));
        auto* view = dialog.findChild<QTreeView*>();
        QVERIFY(view != nullptr);
        const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
        QVERIFY(row.isValid());
        QApplication::processEvents();
        // Size, type and date: each column as wide as what it shows, and as its title.
        for (int column = 1; column < 4; ++column) {
            const QString shown = row.siblingAtColumn(column).data().toString();
            const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
            const int needed = std::max(view->fontMetrics().horizontalAdvance(shown),
                                        view->header()->fontMetrics().horizontalAdvance(title));
            QVERIFY2(view->header()->sectionSize(column) >= needed,
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(shown).arg(view->header()->sectionSize(column)).arg(needed)));
        }
    }
};

QTEST_MAIN(WindowTextsTest)
#include "WindowTextsTest.moc"
