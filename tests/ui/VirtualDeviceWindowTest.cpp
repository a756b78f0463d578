// The window started the way the program starts it, against the built-in virtual
// device in real time (or a pseudo-terminal whose far end goes), and the ways out of
// it, each of which saves the settings.

#include "UiTestSupport.h"
#include "app/CTavlikApp.h"
#include "ui/ControlIds.h"
#include "portnames/PortNames.h"
#include "profile/Profile.h"
#include "ui/CTavlikDlg.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace tavlik;

namespace {

// Drives the window through the program's own start: a case writes a profile to disk, lets
// CTavlikApp make the port from it, runs window commands and compares the log or the recorded
// boxes. The profile file is the state the cases share: init rewrites it before each of them, and
// a case that needs other keys replaces it before the app object is made. The last case lets
// InitInstance run the whole modal window, then reads back what was saved on the way out.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

class VirtualDeviceWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir config_;
    std::string profilePath_;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("tavlik"));
        // The variable has to be set before the default path is asked for, since the path follows
        // it into the temporary folder. If it does not, the comparison below fails and QtTest runs
        // no case, so the user's own settings are not written over.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        profilePath_ = DefaultProfilePath("tavlik");
        QCOMPARE(QString::fromStdString(profilePath_), config_.filePath(QStringLiteral("tavlik.INI")));
    }
    // Runs before each data row as well, so the settings saved by one way out do not reach the
    // next. The stream is a temporary: it is flushed and closed at the end of the statement,
    // before the app reads the file.
    void init()
    {
        std::ofstream(profilePath_) << "[RS-232]\nComPortNumber=0\nBaudRate=9600\nPortName=virtual\n";
    }

    void linkTestShowsTheDeviceVersions()
    {
        CTavlikApp app(QStringLiteral("tavlik"));
        CRs232& port = app.CreatePort();
        QVERIFY(port.IsOpen());
        QCOMPARE(port.PortName, std::string(kVirtualPortName));
        // Declared before the window and so destroyed after it: the runner handed over below keeps
        // a pointer to this recorder.
        test::BoxRecorder boxes;
        CTavlikDlg window(&port);
        window.SetBoxRunner(boxes.Runner());
        window.RunCommand(IDC_LINK_TEST);
        QCOMPARE(boxes.Texts(), QStringList({QStringLiteral("Boot:1.2 Prog:3.4")}));
        QCOMPARE(boxes.Boxes.front().Icon, QMessageBox::Information);
        // Our loader answers the probe: the log names the protocol and the part.
        QCOMPARE(window.LogText(),
                 std::string("Protocol: Link 2\r\n"
                             "Part: ATmega644, signature 1E 96 09: 65536 bytes of flash in 256-byte pages, boot "
                             "section at 0xF800, 2048 bytes of EEPROM\r\n"
                             "Boot:1.2 Prog:3.4\r\n"
                             "Link 2 1.2, ATmega644 (signature 1E 96 09): flash 65536 bytes in 256-byte pages, boot section at 0xF800, "
                             "EEPROM 2048 bytes; at 9600 baud; faster rates for a job: 230400, 460800, 1152000\r\n"));
    }

    void theProfileCanKeepTheWindowToTheClassicCommands()
    {
        // Opening the file truncates what init wrote, so the whole profile is given again, with
        // the Protocol key added. The log then holds the version line alone, without the protocol,
        // part and summary lines of the case above.
        std::ofstream(profilePath_) << "[RS-232]\nComPortNumber=0\nBaudRate=9600\nPortName=virtual\nProtocol=classic\n";
        CTavlikApp app(QStringLiteral("tavlik"));
        CRs232& port = app.CreatePort();
        test::BoxRecorder boxes;
        CTavlikDlg window(&port);
        window.SetBoxRunner(boxes.Runner());
        window.RunCommand(IDC_LINK_TEST);
        QCOMPARE(boxes.Texts(), QStringList({QStringLiteral("Boot:1.2 Prog:3.4")}));
        QCOMPARE(window.LogText(), std::string("Boot:1.2 Prog:3.4\r\n"));
    }

    // "virtual" is the board of the window's loader: an Uno with optiboot, a Mega 2560.
    void theVirtualDeviceIsTheBoardOfTheChosenLoader()
    {
        std::ofstream(profilePath_) << "[RS-232]\nComPortNumber=0\nBaudRate=115200\nPortName=virtual\nLoader=arduino\n";
        CTavlikApp app(QStringLiteral("tavlik"));
        CRs232& port = app.CreatePort();
        test::BoxRecorder boxes;
        CTavlikDlg window(&port);
        window.SetBoxRunner(boxes.Runner());
        window.RunCommand(IDC_READ_VERSION);
        // An erased flash byte reads 0xFF, which is 255, so two of them show as version 255.255.
        const std::string noVersion = "Prog:255.255: this loader keeps no program version; these are the two erased "
                                      "bytes below it, where a program may keep its own\r\n";
        QCOMPARE(window.LogText(), "Loader: arduino (optiboot 4.4) on an ATmega328P\r\nBoot:4.4 Prog:255.255\r\n" + noVersion +
                                   std::string("arduino (optiboot, STK500v1) 4.4, ATmega328P (signature 1E 95 0F): "
                                               "flash 32768 bytes in 128-byte pages, boot section at 0x7E00, EEPROM "
                                               "1024 bytes; at 115200 baud\r\n"));
        // The loader changes on the open window; clearing the log makes the comparison below cover
        // the second read alone.
        window.MenuCommand(ID_MENU_LOADER_WIRING)->trigger();
        window.RunCommand(IDC_CLEAR_LOG);
        window.RunCommand(IDC_READ_VERSION);
        QCOMPARE(window.LogText(), "Loader: wiring (STK500v2 2.10) on an ATmega2560\r\nBoot:2.10 Prog:255.255\r\n" + noVersion +
                                   std::string("wiring (STK500v2) 2.10, ATmega2560 (signature 1E 98 01): flash 262144 "
                                               "bytes in 256-byte pages, boot section at 0x3C000, EEPROM 4096 bytes; "
                                               "at 115200 baud\r\n"));
    }

    // Auto finds our loader on "virtual", and the choice is kept in the profile.
    void autoFindsTheLoaderThatAnswersAndTheProfileKeepsTheChoice()
    {
        std::ofstream(profilePath_) << "[RS-232]\nComPortNumber=0\nBaudRate=115200\nPortName=virtual\n";
        CTavlikApp app(QStringLiteral("tavlik"));
        CRs232& port = app.CreatePort();
        test::BoxRecorder boxes;
        CTavlikDlg window(&port);
        window.SetBoxRunner(boxes.Runner());
        window.MenuCommand(ID_MENU_LOADER_AUTO)->trigger();
        QVERIFY(window.MenuCommand(ID_MENU_LOADER_AUTO)->isChecked());
        window.RunCommand(IDC_READ_VERSION);
        QCOMPARE(window.LogText(),
                 std::string("Protocol: Link 2\r\n"
                             "Part: ATmega644, signature 1E 96 09: 65536 bytes of flash in 256-byte pages, boot "
                             "section at 0xF800, 2048 bytes of EEPROM\r\n"
                             "Boot:1.2 Prog:3.4\r\n"
                             "Link 2 1.2, ATmega644 (signature 1E 96 09): flash 65536 bytes in 256-byte pages, boot section at 0xF800, "
                             "EEPROM 2048 bytes; at 115200 baud; faster rates for a job: 230400, 460800, 1152000\r\n"));
        // The port and the window still exist here, so the key has to be in the file already, not
        // just after the settings are saved at the end.
        std::ifstream profile(profilePath_);
        const std::string text((std::istreambuf_iterator<char>(profile)), std::istreambuf_iterator<char>());
        QVERIFY2(text.find("Loader=auto") != std::string::npos, text.c_str());
    }

    void aRememberedPortThatDoesNotOpenGivesItsReasonAtTheFirstJob()
    {
        // The number is the name's, so the name is the port of this start.
        std::ofstream(profilePath_) << "[RS-232]\nComPortNumber=97\nPortName=/dev/ttyTAVLIK97\n";
        CTavlikApp app(QStringLiteral("tavlik"));
        CRs232& port = app.CreatePort();
        QVERIFY(!port.IsOpen());
        test::BoxRecorder boxes;
        CTavlikDlg window(&port);
        window.SetBoxRunner(boxes.Runner());
        window.RunCommand(IDC_LINK_TEST);
        const std::string expected = "Error Init Com Port /dev/ttyTAVLIK97\r\n"
                                     "System: No such file or directory (errno 2): no such device; "
                                     "`tavlik-cli ports` lists the ports.\r\n"
                                     "ErrorExchange\r\n";
        QVERIFY2(window.LogText() == expected, window.LogText().c_str());
    }

    void aDeviceGoneUnderTheWindowIsSaidToBeGoneAfterTheJobsText()
    {
        // A pseudo-terminal stands for the adapter: closing its far end is unplugging it.
        const int far = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(far >= 0);
        // The terminal has to be granted and unlocked before it can be opened by its name.
        QVERIFY(::grantpt(far) == 0 && ::unlockpt(far) == 0);
        const std::string terminal = ::ptsname(far);
        std::ofstream(profilePath_) << "[RS-232]\nComPortNumber=" << PortNumberOfName(terminal)
                                    << "\nBaudRate=115200\nPortName=" << terminal << "\n";
        CTavlikApp app(QStringLiteral("tavlik"));
        CRs232& port = app.CreatePort();
        QVERIFY2(port.IsOpen(), port.StatusText.c_str());
        test::BoxRecorder boxes;
        CTavlikDlg window(&port);
        window.SetBoxRunner(boxes.Runner());
        ::close(far);
        // The far end was closed after the port had opened and the window stood, so this command
        // is the first to meet the dead line.
        window.RunCommand(IDC_LINK_TEST);
        const std::string log = window.LogText();
        const std::string gone = "The device on " + terminal + " is gone: unplugged, or the program serving it ended\r\n";
        // The job's own text first, then that one line, once.
        QVERIFY2(log.size() > gone.size() && log.substr(log.size() - gone.size()) == gone, log.c_str());
        // The first place of the line must also be its place at the end. If just ErrorExchange and
        // its line end, 15 characters, stood before it, both sides would be 15; a second copy
        // earlier in the log would make the left side smaller.
        QVERIFY2(log.find(gone) == log.size() - gone.size(), log.c_str());
        QVERIFY2(log.rfind("ErrorExchange\r\n", 0) == 0, log.c_str());
    }

    void everyWayOutSavesTheSettings_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Exit button") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void everyWayOutSavesTheSettings()
    {
        QFETCH(int, how);
        bool closed = false;
        // Queued before InitInstance is called, because that call returns after the window has
        // closed; the event loop it runs fires this. If the active modal widget is not the window,
        // closed stays false and the check after the run fails.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<CTavlikDlg*>(QApplication::activeModalWidget());
            if (window == nullptr)
                return;
            switch (how) {
            case 0: qobject_cast<QPushButton*>(window->Control(IDC_EXIT))->click(); break;
            case 1: QTest::keyClick(window, Qt::Key_Escape); break;
            default: window->close(); break;
            }
            closed = true;
        });
        // Never left waiting: whatever is still open goes after a while.
        QTimer failsafe;
        // After 10000 ms the open modal widget is closed, so that InitInstance can return and the
        // case fails on closed instead of hanging. The timer is a local object and cannot fire
        // into a later row.
        failsafe.setSingleShot(true);
        connect(&failsafe, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        failsafe.start(10000);

        CTavlikApp app(QStringLiteral("tavlik"));
        QCOMPARE(app.InitInstance(), 0);
        QVERIFY(closed);
        // The port object has to be gone before the file is read, since its end is what saves the
        // settings.
        QVERIFY(app.Port == nullptr);
        const std::string profile = ReadFile(profilePath_);
        // ComPortNumber, BaudRate and PortName already stood in the profile from init; the other
        // four keys did not, so finding them shows that the settings were written.
        for (const char* key : {"ComPortNumber=0", "BaudRate=9600", "bParityCheck=0", "ParityType=0", "NumStopBits=2",
                                "EnbMsg=1", "PortName=virtual"})
            QVERIFY2(profile.find(key) != std::string::npos, key);
    }
};

QTEST_MAIN(VirtualDeviceWindowTest)
#include "VirtualDeviceWindowTest.moc"
