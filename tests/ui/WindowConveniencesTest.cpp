// Conveniences of the window: "SetCom" on the current port when asked, port entries
// that say which loader was found there and are wide enough to read.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CSetComDlg.h"
#include "ui/CTavlikDlg.h"
#include "ui/TitleFit.h"
#include "ui/WindowLanguage.h"

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QInputDialog>
#include <QtTest>

using namespace tavlik;

class WindowConveniencesTest : public QObject {
    Q_OBJECT

    test::WindowRun run_;

    CTavlikDlg& Window() { return *run_.Window; }
    CRs232& Port() { return *run_.Fixture->Port; }

    // Opens "SetCom"; inside, what the list holds and which entry is selected, then work.
    struct SeenList {
        QStringList Entries;
        std::string Selected;
        QString NumberBox;
        bool EveryEntryFits = true;
    };
    SeenList OpenSetCom(const std::function<void(CSetComDlg&)>& work = {})
    {
        SeenList seen;
        Window().SetSubDialogRunner([&](QDialog& dialog) {
            auto& settings = static_cast<CSetComDlg&>(dialog);
            settings.show(); // the list lays out its view when shown
            QCoreApplication::processEvents();
            for (int row = 0; row < settings.PortList->count(); ++row) {
                const QString text = settings.PortList->item(row)->text();
                seen.Entries << text;
                if (settings.PortList->fontMetrics().horizontalAdvance(text) > settings.PortList->viewport()->width())
                    seen.EveryEntryFits = false;
            }
            seen.Selected = CSetComDlg::EntryPortName(*settings.PortList->currentItem());
            seen.NumberBox = qobject_cast<QLineEdit*>(settings.Control(1000))->text();
            if (work)
                work(settings);
        });
        Window().RunCommand(ID_MENU_SETCOM);
        return seen;
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void cleanup() { run_.End(); }

    void setComOpensOnTheFirstPortUnlessAsked()
    {
        run_.Start({"/dev/ttyS0", "/dev/ttyUSB0"}, "[RS-232]\nComPortNumber=0\nPortName=/dev/ttyUSB0\n");
        QCOMPARE(Port().PortName, std::string("/dev/ttyUSB0"));
        QCOMPARE(OpenSetCom().Selected, std::string("/dev/ttyS0")); // as it always has

        Window().MenuCommand(ID_MENU_SETCOM_CURRENT)->trigger();
        const SeenList seen = OpenSetCom([](CSetComDlg& settings) {
            // Only the rate changes: the port stays the one in use.
            qobject_cast<QLineEdit*>(settings.Control(1005))->setText(QStringLiteral("57600"));
            settings.accept();
        });
        QCOMPARE(seen.Selected, std::string("/dev/ttyUSB0"));
        QCOMPARE(seen.NumberBox, QStringLiteral("0"));
        QCOMPARE(Port().PortName, std::string("/dev/ttyUSB0"));
        QCOMPARE(Port().BaudRate, 57600);
    }

    void portEntriesSayTheLoaderFoundAndFit()
    {
        const std::string simulator = "/run/user/1000/tavlik/sim0";
        run_.Start({"/dev/ttyS0", simulator}, "[RS-232]\nComPortNumber=0\nPortName=" + simulator + "\n");
        QVERIFY(Window().RunCommand(IDC_LINK_TEST));
        const QString loader = QString::fromStdString(std::string(Window().Loader().Name()));
        QVERIFY(!loader.isEmpty());
        const SeenList seen = OpenSetCom();
        QVERIFY2(seen.Entries.contains(QString::fromStdString(simulator) + QStringLiteral(" (") + loader + u')'),
                 qPrintable(seen.Entries.join(u'|')));
        QVERIFY(seen.Entries.contains(QStringLiteral("/dev/ttyS0"))); // nothing known there
        QVERIFY2(seen.EveryEntryFits, qPrintable(seen.Entries.join(u'|')));
    }

    void theRemotePortDialogShowsItsWholeTitle_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("ru") << false;
        QTest::newRow("en") << true;
    }
    void theRemotePortDialogShowsItsWholeTitle()
    {
        QFETCH(bool, english);
        run_.Start();
        if (english)
            QVERIFY(UseWindowLanguage(*qApp, WindowLanguage::English));
        QString title;
        int width = 0;
        int needed = 0;
        Window().SetInputDialogRunner([&](QInputDialog& dialog) {
            dialog.show();
            QCoreApplication::processEvents();
            title = dialog.windowTitle();
            width = dialog.width();
            needed = TitleBarWidth(title, dialog.font());
            return false;
        });
        QVERIFY(Window().RunCommand(ID_MENU_REMOTE_PORT));
        UseWindowLanguage(*qApp, WindowLanguage::Russian);
        QCOMPARE(title, english ? QStringLiteral("Port on another machine") : QString::fromUtf8("Порт на другой машине"));
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }
};

QTEST_MAIN(WindowConveniencesTest)
#include "WindowConveniencesTest.moc"
