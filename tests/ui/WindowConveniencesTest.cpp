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
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

using namespace tavlik;

// Drives a main window through its commands and checks what the user would see: recent-file menus,
// the saved and copied log, the port list and the remote port dialog. init only hands run_ a
// preparation for its windows; a test then calls Start, with ports and profile text if needed, and
// Restart to see what outlives the window. Dialogs do not wait for a user: runners set on the
// window answer them, the file dialogs from chosen_, which a test sets before the command. Facts
// about a dialog are copied out inside its runner and compared after the command returns.
class WindowConveniencesTest : public QObject {
    Q_OBJECT

    test::WindowRun run_;
    // Qt Test runs all the tests on one object, so this folder and chosen_ carry over from test to
    // test; a test that needs a file dialog sets chosen_ itself.
    QTemporaryDir files_;
    QString chosen_; // what the file dialogs answer; empty: cancel

    // Asked anew at each use, since Start and Restart set up the window again: keep no reference
    // to it across them.
    CTavlikDlg& Window() { return *run_.Window; }
    CRs232& Port() { return *run_.Fixture->Port; }

    // Opens "SetCom"; inside, what the list holds and which entry is selected, then work.
    struct SeenList {
        QStringList Entries;
        std::string Selected;
        QString NumberBox;
        bool EveryEntryFits = true;
    };
    // The result is complete on return because the runner is called inside RunCommand. Without
    // work the dialog is only read, not accepted.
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
                // Measured in the list's own font against the viewport, which is the room left for
                // text inside the frame and beside a scroll bar. One entry that is too wide clears
                // the flag for the whole list.
                if (settings.PortList->fontMetrics().horizontalAdvance(text) > settings.PortList->viewport()->width())
                    seen.EveryEntryFits = false;
            }
            // An entry may carry a loader name after the port, so the port name is taken out of it
            // before comparing. The list must have a current entry here.
            seen.Selected = CSetComDlg::EntryPortName(*settings.PortList->currentItem());
            // Read before work runs, so that the record shows how the dialog opened and not what
            // the test typed.
            seen.NumberBox = qobject_cast<QLineEdit*>(settings.Control(1000))->text();
            if (work)
                work(settings);
        });
        Window().RunCommand(ID_MENU_SETCOM);
        return seen;
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void init()
    {
        run_.Prepare = [this](CTavlikDlg& window) {
            // The runner reads chosen_ when a dialog opens, not now, so a test can change the
            // answer between two commands.
            window.SetFileDialogRunner([this](QFileDialog& dialog) {
                if (chosen_.isEmpty())
                    return false;
                dialog.selectFile(chosen_);
                return true;
            });
        };
    }
    void cleanup() { run_.End(); }

    void eachLoadButtonOffersItsEightLastFiles()
    {
        // Nine files for eight places: app0 to app8 are loaded in turn and prepended, so programs
        // runs from app8 down to app0, newest first, as the menu should.
        run_.Start();
        QStringList programs;
        for (int i = 0; i < 9; ++i) {
            programs.prepend(test::WriteTextFile(files_.filePath(QStringLiteral("app%1.hex").arg(i)),
                                                 ":0400100001020304E2\n:00000001FF\n"));
            chosen_ = programs.front();
            QVERIFY(Window().RunCommand(IDC_LOAD_PROGRAM));
        }
        // The same file again moves up, and is not listed twice.
        chosen_ = programs[3];
        QVERIFY(Window().RunCommand(IDC_LOAD_PROGRAM));
        // programs[3] is app5. Moved to the front it gives app5, app8, app7, app6, app4, app3,
        // app2, app1, app0, and the first eight leave out app0.
        programs.move(3, 0);
        // Just an end record, with no data bytes: the file still gets its entry, and in the EEPROM
        // button's menu alone.
        const QString eeprom = test::WriteTextFile(files_.filePath(QStringLiteral("app_eep.hex")), ":00000001FF\n");
        chosen_ = eeprom;
        QVERIFY(Window().RunCommand(IDC_LOAD_EEPROM));

        const auto entries = [this](int button) {
            QStringList texts;
            // The menu lives only until the lambda returns, so the texts are copied out of its
            // actions.
            const std::unique_ptr<QMenu> menu = Window().RecentFilesMenu(button);
            for (QAction* action : menu->actions())
                texts << action->text();
            return texts;
        };
        QCOMPARE(entries(IDC_LOAD_PROGRAM), programs.mid(0, 8));
        QCOMPARE(entries(IDC_LOAD_EEPROM), QStringList{eeprom});

        // Kept for the next start; an entry chosen loads as "..." does, with its boxes.
        run_.Restart();
        QCOMPARE(entries(IDC_LOAD_PROGRAM), programs.mid(0, 8));
        std::unique_ptr<QMenu> menu = Window().RecentFilesMenu(IDC_LOAD_PROGRAM);
        // Entry 5 is app3. No dialog is involved: chosen_ still names the EEPROM file, so a load
        // through the dialog would put the wrong path in the box.
        menu->actions().at(5)->trigger();
        QCOMPARE(qobject_cast<QLineEdit*>(Window().Control(IDC_PROGRAM_PATH))->text(), programs[5]);
        QVERIFY(Window().Control(IDC_WRITE_PROGRAM)->isEnabled());
        // Two boxes are those of this one load; the ten program loads before the restart must not
        // be counted any more.
        QCOMPARE(run_.Boxes.Boxes.size(), std::size_t(2));
        QCOMPARE(entries(IDC_LOAD_PROGRAM).front(), programs[5]);
        // Nothing loaded yet on a fresh profile.
        run_.Start();
        const std::unique_ptr<QMenu> none = Window().RecentFilesMenu(IDC_LOAD_EEPROM);
        QCOMPARE(none->actions().size(), 1);
        QVERIFY(!none->actions().front()->isEnabled());
    }

    void theLogIsSavedAndCopiedWhole()
    {
        run_.Start();
        QVERIFY(Window().RunCommand(IDC_LINK_TEST));
        QVERIFY(Window().RunCommand(IDC_READ_FUSES));
        const std::string log = Window().LogText();
        chosen_ = files_.filePath(QStringLiteral("session"));
        QVERIFY(Window().RunCommand(ID_MENU_SAVE_LOG));
        QFile saved(chosen_ + QStringLiteral(".txt")); // the default extension
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QString expected = QString::fromStdString(log);
        // The log text ends its lines with CR LF, the saved file with LF alone.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(QString::fromUtf8(saved.readAll()), expected);
        QVERIFY(run_.Boxes.Boxes.size() == 2); // the two jobs' boxes, none for the save

        QVERIFY(Window().RunCommand(ID_MENU_COPY_LOG));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 qobject_cast<QPlainTextEdit*>(Window().Control(IDC_LOG))->toPlainText());

        // Into a folder that is not there: why, in a box.
        chosen_ = files_.filePath(QStringLiteral("missing/session.txt"));
        QVERIFY(Window().RunCommand(ID_MENU_SAVE_LOG));
        QCOMPARE(run_.Boxes.Texts().back(),
                 QStringLiteral("Error open ") + chosen_ + QStringLiteral("\nReason: No such file or directory"));
    }

    void setComOpensOnTheFirstPortUnlessAsked()
    {
        run_.Start({"/dev/ttyS0", "/dev/ttyUSB0"}, "[RS-232]\nComPortNumber=0\nPortName=/dev/ttyUSB0\n");
        QCOMPARE(Port().PortName, std::string("/dev/ttyUSB0"));
        QCOMPARE(OpenSetCom().Selected, std::string("/dev/ttyS0")); // as it always has

        // Ticked between two openings of the same window, so the option must take effect without a
        // restart.
        Window().MenuCommand(ID_MENU_SETCOM_CURRENT)->trigger();
        const SeenList seen = OpenSetCom([](CSetComDlg& settings) {
            // Only the rate changes: the port stays the one in use.
            qobject_cast<QLineEdit*>(settings.Control(1005))->setText(QStringLiteral("57600"));
            settings.accept();
        });
        QCOMPARE(seen.Selected, std::string("/dev/ttyUSB0"));
        // The number box shows ComPortNumber from the profile, while PortName decides which port
        // is in use.
        QCOMPARE(seen.NumberBox, QStringLiteral("0"));
        QCOMPARE(Port().PortName, std::string("/dev/ttyUSB0"));
        QCOMPARE(Port().BaudRate, 57600);
    }

    void portEntriesSayTheLoaderFoundAndFit()
    {
        // A long path on purpose: with the loader's name behind it, the entry tests the width of
        // the list.
        const std::string simulator = "/run/user/1000/tavlik/sim0";
        run_.Start({"/dev/ttyS0", simulator}, "[RS-232]\nComPortNumber=0\nPortName=" + simulator + "\n");
        QVERIFY(Window().RunCommand(IDC_LINK_TEST));
        const QString loader = QString::fromStdString(std::string(Window().Loader().Name()));
        // With an empty name the check below would look for an entry ending in "()".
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
        // Title, width and needed width are taken while the dialog is shown; answering false
        // cancels it, so no port is changed.
        Window().SetInputDialogRunner([&](QInputDialog& dialog) {
            dialog.show();
            QCoreApplication::processEvents();
            title = dialog.windowTitle();
            width = dialog.width();
            needed = TitleBarWidth(title, dialog.font());
            return false;
        });
        QVERIFY(Window().RunCommand(ID_MENU_REMOTE_PORT));
        // The language belongs to the whole application. It is put back before the comparisons,
        // because a failed one leaves the function at once and the next test would start in
        // English.
        UseWindowLanguage(*qApp, WindowLanguage::Russian);
        QCOMPARE(title, english ? QStringLiteral("Port on another machine") : QString::fromUtf8("Порт на другой машине"));
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it, under this
// file's name.
QTEST_MAIN(WindowConveniencesTest)
#include "WindowConveniencesTest.moc"
