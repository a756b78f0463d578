// Where the window stands: the focus during a job, the progress display and the status
// bar that belong to the job that runs, and what the profile's problems are, said at
// start-up and when a setting cannot be kept.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CTavlikDlg.h"
#include "ui/WindowStatus.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

#include <map>

#include <sys/stat.h>

using namespace tavlik;

namespace {

// Two pages of program.
constexpr const char* kProgramHex = ":0400100001020304E2\n:0401000005060708E1\n:00000001FF\n";

} // namespace

class WindowStandsTest : public QObject {
    Q_OBJECT

    test::WindowRun run_;
    QTemporaryDir files_;
    QString chosen_;

    CTavlikDlg& Window() { return *run_.Window; }
    test::PortFixture& Fixture() { return *run_.Fixture; }
    std::string Log() { return Window().LogText(); }
    QString Label() { return qobject_cast<QLabel*>(Window().Control(IDC_PERCENT))->text(); }
    int Bar() { return qobject_cast<QProgressBar*>(Window().Control(IDC_PROGRESS))->value(); }
    QString Program() { return test::WriteTextFile(files_.filePath(QStringLiteral("app.hex")), kProgramHex); }
    void LoadProgram()
    {
        chosen_ = Program();
        QVERIFY(Window().RunCommand(IDC_LOAD_PROGRAM));
        QVERIFY(Window().Control(IDC_WRITE_PROGRAM)->isEnabled());
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void init()
    {
        run_.Prepare = [this](CTavlikDlg& window) {
            window.SetFileDialogRunner([this](QFileDialog& dialog) {
                dialog.selectFile(chosen_);
                return true;
            });
        };
    }
    void cleanup() { run_.End(); }

    void keysTypedDuringAJobLeaveThePathAlone()
    {
        run_.Start();
        LoadProgram();
        Window().show();
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        QWidget* write = Window().Control(IDC_WRITE_PROGRAM);
        write->setFocus();
        QWidget* focusDuring = write;
        // The job's closing box is up while the job still runs: the user types meanwhile.
        run_.Boxes.OnBox = [&] {
            focusDuring = Window().focusWidget();
            QTest::keyClicks(&Window(), QStringLiteral("abc"));
        };
        QTest::keyClick(write, Qt::Key_Space);
        QVERIFY2(Log().find("WriteProgramOK\r\n") != std::string::npos, Log().c_str());
        QVERIFY(qobject_cast<QLineEdit*>(focusDuring) == nullptr);
        QCOMPARE(qobject_cast<QLineEdit*>(Window().Control(IDC_PROGRAM_PATH))->text(), chosen_);
        QCOMPARE(qobject_cast<QLineEdit*>(Window().Control(IDC_EEPROM_PATH))->text(), QString());
        QCOMPARE(Window().focusWidget(), write); // and back where it was
    }

    void rememberedFilesLeaveTheFocusOnExit()
    {
        const QString program = Program();
        run_.Start({}, "[RS-232]\nRememberFiles=1\nProgramFile=" + program.toStdString() + "\n");
        QCOMPARE(qobject_cast<QLineEdit*>(Window().Control(IDC_PROGRAM_PATH))->text(), program);
        QCOMPARE(Window().focusWidget(), Window().Control(IDC_EXIT));
        Window().show();
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        QCOMPARE(Window().focusWidget(), Window().Control(IDC_EXIT));
    }

    void theBarShowsTheJobThatRuns()
    {
        run_.Start();
        LoadProgram();
        QVERIFY(Window().RunCommand(IDC_WRITE_PROGRAM));
        QCOMPARE(Label(), QStringLiteral("100.0%"));
        QCOMPARE(Bar(), 247);
        QCOMPARE(Window().Status().JobText(), QStringLiteral("Полоса: Записать программу"));

        // A device job keeps off the bar: it stays as the write left it.
        QVERIFY(Window().RunCommand(IDC_LINK_TEST));
        QCOMPARE(Label(), QStringLiteral("100.0%"));
        QCOMPARE(Bar(), 247);
        QCOMPARE(Window().Status().JobText(), QStringLiteral("Полоса: Записать программу"));

        // A verify that fails on its first page shows its own start, not the write's end.
        Fixture().Devices.LastDevice->Faults().Silent = true;
        QVERIFY(Window().RunCommand(IDC_VERIFY_PROGRAM));
        QCOMPARE(Label(), QStringLiteral("  0.00%"));
        QCOMPARE(Bar(), 0);
        QCOMPARE(Window().Status().JobText(), QStringLiteral("Полоса: Сверить программу"));
        QVERIFY2(Window().Status().ResultText().startsWith(QStringLiteral("Сверить программу: ошибка за ")),
                 qPrintable(Window().Status().ResultText()));
        QVERIFY(Window().Status().ResultText().contains(QStringLiteral("Error")));
    }

    void theStatusBarSaysWhereTheWindowStands()
    {
        run_.Start({}, "[RS-232]\nComPortNumber=0\nPortName=virtual\n");
        QCOMPARE(Window().Status().PortText(), QStringLiteral("virtual: открыт"));
        QCOMPARE(Window().Status().ResultText(), QString());
        LoadProgram();
        QCOMPARE(Window().Status().ResultText(),
                 QStringLiteral("Файл программы (*.hex): готово за 0:00 - Data file read success"));

        // During the write: the time so far and the time left, at the pace so far.
        QStringList during;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] { during << Window().Status().JobText(); });
        probe.start(0);
        QVERIFY(Window().RunCommand(IDC_WRITE_PROGRAM));
        probe.stop();
        const auto running = std::ranges::find_if(during, [](const QString& text) {
            return text.startsWith(QStringLiteral("Записать программу: идёт ")) &&
                   text.contains(QStringLiteral(", осталось около "));
        });
        QVERIFY2(running != during.end(), qPrintable(during.join(QStringLiteral(" | "))));
        QVERIFY2(Window().Status().ResultText().startsWith(QStringLiteral("Записать программу: готово за ")),
                 qPrintable(Window().Status().ResultText()));
        QVERIFY(Window().Status().ResultText().endsWith(QStringLiteral(" - WriteProgramOK")));
        // The classic loader names no part; the built-in device speaks Link 2 and does.
        QVERIFY2(!Window().Status().DeviceText().isEmpty(), qPrintable(Window().Status().DeviceText()));

        // A port that does not open, with the reason.
        Fixture().Devices.Refuse = true;
        Fixture().Port->OpenPortByName("/dev/ttyUSB7", 0);
        QVERIFY(Window().RunCommand(IDC_LINK_TEST));
        QVERIFY2(Window().Status().PortText().startsWith(QStringLiteral("/dev/ttyUSB7: не открылся (")),
                 qPrintable(Window().Status().PortText()));
        QVERIFY(Window().Status().ResultText().startsWith(QStringLiteral("Тест связи: ошибка за ")));
        // The title no longer names it as if it worked there.
        QCOMPARE(Window().windowTitle(), QString::fromUtf8("Tavlik - /dev/ttyUSB7 (не открыт), 9600"));
        // Closed on purpose.
        Fixture().Devices.Refuse = false;
        Fixture().Port->OpenPortByName("virtual", 0);
        Fixture().Port->Close();
        Window().RunCommand(IDC_CLEAR_LOG);
        QVERIFY(Window().RunCommand(IDC_LINK_TEST));
        QCOMPARE(Window().Status().PortText(), QStringLiteral("virtual: закрыт"));
        QCOMPARE(Window().windowTitle(), QString::fromUtf8("Tavlik - virtual (не открыт), 9600"));
    }

    void aLargerWindowGivesTheRoomToTheLog()
    {
        run_.Start();
        Window().show();
        QApplication::processEvents();
        const QSize first = Window().size();
        QCOMPARE(first, Window().minimumSize());
        QWidget* client = Window().Control(IDC_LOG)->parentWidget();
        std::map<QWidget*, QRect> before;
        for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            before[control] = control->geometry();

        Window().resize(first + QSize(300, 150));
        QApplication::processEvents();
        QWidget* log = Window().Control(IDC_LOG);
        QCOMPARE(log->size(), before[log].size() + QSize(300, 150));
        // Every control inside the window, and none but the group boxes' own on another.
        QStringList overlapping;
        for (const auto& [control, place] : before) {
            QVERIFY2(client->rect().contains(control->geometry()), qPrintable(control->objectName()));
            for (const auto& [other, otherPlace] : before) {
                if (control >= other || !control->isVisible() || !other->isVisible())
                    continue;
                // What overlapped at the template's size (a group and its boxes) may overlap.
                if (!place.intersects(otherPlace) && control->geometry().intersects(other->geometry()))
                    overlapping << control->objectName() + u'/' + other->objectName();
            }
        }
        QVERIFY2(overlapping.isEmpty(), qPrintable(overlapping.join(u' ')));
        // The buttons keep their sizes; the path boxes widen with the log.
        QCOMPARE(Window().Control(IDC_WRITE_PROGRAM)->size(), before[Window().Control(IDC_WRITE_PROGRAM)].size());
        QCOMPARE(Window().Control(IDC_PROGRAM_PATH)->width(), before[Window().Control(IDC_PROGRAM_PATH)].width() + 300);

        // Back to the first size: every control where it was.
        Window().resize(first);
        QApplication::processEvents();
        for (const auto& [control, place] : before)
            QCOMPARE(control->geometry(), place);
    }

    void durationsReadAsMinutesAndSeconds()
    {
        QCOMPARE(DurationText(0), QStringLiteral("0:00"));
        QCOMPARE(DurationText(999999), QStringLiteral("0:00"));
        QCOMPARE(DurationText(7000000), QStringLiteral("0:07"));
        QCOMPARE(DurationText(750000000), QStringLiteral("12:30"));
        QCOMPARE(DurationText(-5), QStringLiteral("0:00"));
    }

    void aProfileThatCannotBeReadOrWrittenIsNamed()
    {
        std::string profilePath;
        run_.Start({}, "", [&](test::PortFixture&, const std::string& path) {
            profilePath = path;
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        });
        // At start, before any job.
        const std::string notRead = "Profile " + profilePath + " not read: a named pipe, not a file\r\n";
        QCOMPARE(Log(), notRead);
        // A ticked item still works for this run, and the log says it will not be kept.
        Window().MenuCommand(ID_MENU_FOLLOW_LOG)->trigger();
        QVERIFY(Window().Mode().FollowLog);
        QVERIFY2(Log() == notRead + "Setting FollowLog not saved: " + profilePath + " cannot be written\r\n",
                 Log().c_str());
        Window().MenuCommand(ID_MENU_LOADER_ARDUINO)->trigger();
        QVERIFY2(Log().ends_with("Setting Loader not saved: " + profilePath + " cannot be written\r\n"), Log().c_str());
    }
};

QTEST_MAIN(WindowStandsTest)
#include "WindowStandsTest.moc"
