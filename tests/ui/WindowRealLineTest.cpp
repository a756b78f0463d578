// The window on real lines, in real time: a simulator that ends and is started again
// under the same name, and a port on another machine whose server (a real ser2net) is
// killed in the middle of a job and comes back.

#include "Ser2net.h"
#include "UiTestSupport.h"
#include "harness/ChildProcess.h"
#include "rs232/DeviceFactory.h"
#include "ui/ControlIds.h"
#include "ui/CTavlikDlg.h"

#include <QFileDialog>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace tavlik;
using namespace std::chrono_literals;

namespace {

// tavlik-sim on a pseudo-terminal with a link at linkPath, for as long as it lives.
std::unique_ptr<test::ChildProcess> StartSimulator(const std::string& linkPath)
{
    // The caller owns the process: dropping the pointer ends the simulator, and with it the line
    // the window talks on.
    auto sim = std::make_unique<test::ChildProcess>(std::vector<std::string>{TAVLIK_SIM, "--link", linkPath},
                                              std::vector<std::string>{});
    // Its first line is the pseudo-terminal: then the link is there.
    if (!sim->Started() || !sim->ReadLine(5s))
        return nullptr;
    return sim;
}

// The log ends with the versions and the line that says what answered them.
bool EndsWithTheVersions(const std::string& log)
{
    // The last occurrence counts, because one log may hold several link tests.
    const std::string versions = "Boot:1.2 Prog:3.4\r\n";
    const std::size_t at = log.rfind(versions);
    if (at == std::string::npos)
        return false;
    const std::size_t next = at + versions.size();
    // Exactly one line must follow the versions: it starts with the seven characters "Link 2 ",
    // and the first CR LF after that point must be the last two characters of the log. A log that
    // stops right after the versions fails the first comparison.
    return log.compare(next, 7, "Link 2 ") == 0 && log.find("\r\n", next) == log.size() - 2;
}

// An Intel HEX program over the first pages pages.
std::string ProgramOfPages(int pages)
{
    std::string text;
    // Sixteen records of 16 bytes make a page of 256. The address field has four hex digits, so
    // pages must not exceed 256; 200 pages end at 0xC7FF.
    for (int address = 0; address < pages * 256; address += 16) {
        char record[64];
        // The checksum covers the length, both address bytes, the type and the data; type 00 adds
        // nothing. The shift binds tighter than the mask, so this is the high byte plus the low
        // byte.
        unsigned sum = 0x10 + (address >> 8 & 0xFF) + (address & 0xFF);
        int used = std::snprintf(record, sizeof record, ":10%04X00", address);
        for (int i = 0; i < 16; ++i) {
            // Seven is odd, so the 256 bytes of a page all differ; the pattern then starts again
            // on the next page.
            const unsigned byte = (address + i) * 7 & 0xFF;
            sum += byte;
            used += std::snprintf(record + used, sizeof record - used, "%02X", byte);
        }
        // The value that brings the record's sum to 0 modulo 256. For address 0 the data add up to
        // 7 * 120 = 840, with the length 856 = 0x358, and 0x100 - 0x58 gives A8. The outer mask
        // turns 0x100 into 00 when the low byte of the sum is already 0.
        std::snprintf(record + used, sizeof record - used, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += record;
    }
    return text + ":00000001FF\n";
}

} // namespace

// Keeps the real clock, the device factory, the port and the window together, declared in the
// order they depend on each other, so that they are also destroyed from the window back to the
// clock.
class WindowRealLineTest : public QObject {
    Q_OBJECT

    QTemporaryDir directory_;
    SystemClock clock_;
    std::unique_ptr<StandardDeviceFactory> devices_;
    // Carries bare pointers to clock_ and devices_, which therefore have to outlive the port.
    PortEnvironment environment_;
    std::unique_ptr<CRs232> port_;
    std::unique_ptr<CTavlikDlg> window_;
    test::BoxRecorder boxes_;

    std::string Path(const char* name) const { return directory_.filePath(QString::fromLatin1(name)).toStdString(); }
    std::string Log() const { return window_->LogText(); }

    // The window on portName, as the program opens it from its profile.
    void OpenWindow(const std::string& profileText)
    {
        // The profile is the only way the port name reaches the program here, so it is written and
        // closed before the port is made.
        environment_.ProfilePath = Path("tavlik.INI");
        FILE* profile = std::fopen(environment_.ProfilePath.c_str(), "w");
        std::fputs(profileText.c_str(), profile);
        std::fclose(profile);
        // Replacing the factory needs the old port gone already; cleanup sees to that after each
        // test.
        devices_ = std::make_unique<StandardDeviceFactory>(clock_, StandardDeviceFactory::PeerMaker());
        environment_.Devices = devices_.get();
        environment_.Time = &clock_;
        environment_.ShowStatus = [](const std::string&) {};
        port_ = std::make_unique<CRs232>(environment_);
        window_ = std::make_unique<CTavlikDlg>(port_.get());
        window_->SetBoxRunner(boxes_.Runner());
        // The answer is fixed, but the file need not exist yet: a test writes app.hex before it
        // runs the load command.
        window_->SetFileDialogRunner([this](QFileDialog& dialog) {
            dialog.selectFile(QString::fromStdString(Path("app.hex")));
            return true;
        });
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void cleanup()
    {
        // The window first, since it works on the port.
        window_.reset();
        port_.reset();
    }

    void aSimulatorStartedAgainUnderItsNameIsOpenedAgain()
    {
        const std::string link = Path("sim0");
        auto sim = StartSimulator(link);
        QVERIFY(sim != nullptr);
        OpenWindow("[RS-232]\nComPortNumber=0\nPortName=" + link + "\nBaudRate=115200\n");
        QVERIFY(window_->RunCommand(IDC_LINK_TEST));
        QVERIFY2(EndsWithTheVersions(Log()), Log().c_str());
        QCOMPARE(window_->Status().PortText(), QString::fromStdString(link + ": открыт"));

        sim->Stop();
        // RunCommand answers true for a job that fails too, so the outcome has to be read from the
        // log.
        QVERIFY(window_->RunCommand(IDC_LINK_TEST));
        QVERIFY2(Log().ends_with("ErrorExchange\r\nThe device on " + link +
                                 " is gone: unplugged, or the program serving it ended\r\n"),
                 Log().c_str());
        QCOMPARE(window_->Status().PortText(), QString::fromStdString(link + ": устройство пропало"));

        // Started again: another pseudo-terminal under the same name. No trip to "SetCom".
        sim = StartSimulator(link);
        QVERIFY(sim != nullptr);
        // Emptied so that the line about reopening must be the very first thing this job logs.
        window_->RunCommand(IDC_CLEAR_LOG);
        QVERIFY(window_->RunCommand(IDC_LINK_TEST));
        QVERIFY2(Log().starts_with("Port " + link + " opened again\r\n"), Log().c_str());
        QVERIFY2(EndsWithTheVersions(Log()), Log().c_str());
        QCOMPARE(window_->Status().PortText(), QString::fromStdString(link + ": открыт"));
    }

    void aRemoteConnectionLostMidJobIsNamedAndComesBack()
    {
        if (const std::optional<std::string> why = test::Ser2netUnavailable())
            QSKIP(why->c_str());
        const std::string link = Path("sim0");
        auto sim = StartSimulator(link);
        QVERIFY(sim != nullptr);
        std::filesystem::create_directory(Path("server"));
        auto server = std::make_unique<test::Ser2net>(link, Path("server"));
        QVERIFY(server->Running());
        // Noted now, because the server object is replaced later: the second server must listen on
        // the same port for the name in the profile to lead to it.
        const int tcpPort = server->Port();
        const std::string name = server->PortName();
        OpenWindow("[RS-232]\nComPortNumber=0\nPortName=" + name +
                   "\nBaudRate=115200\nFastLink=1\n");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is loaded. Two hundred pages, 51200 bytes, keep the write going long enough to
        // be interrupted.
        std::ofstream(Path("app.hex")) << ProgramOfPages(200);
        QVERIFY(window_->RunCommand(IDC_LOAD_PROGRAM));
        QVERIFY(window_->Control(IDC_WRITE_PROGRAM)->isEnabled());

        // The server ends a few pages into the write.
        auto* bar = qobject_cast<QProgressBar*>(window_->Control(IDC_PROGRESS));
        // With an interval of 0 the timer fires whenever the event loop has nothing else to do, so
        // it sees the progress bar move while the job runs its events.
        QTimer watch;
        int killedAt = -1;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The timer goes on firing after the kill; killedAt, -1 until then, lets the server be
            // killed once.
            if (killedAt < 0 && bar->value() >= 10) {
                killedAt = bar->value();
                server->Kill();
            }
        });
        watch.start(0);
        window_->RunCommand(IDC_CLEAR_LOG);
        QVERIFY(window_->RunCommand(IDC_WRITE_PROGRAM));
        watch.stop();
        // Shows that the kill did happen during the write; without it the checks below would say
        // nothing about a lost connection.
        QVERIFY2(killedAt >= 10, Log().c_str());
        QVERIFY2(Log().find("WriteProgramOK") == std::string::npos, Log().c_str());
        QVERIFY2(Log().ends_with("The connection to " + name +
                                 " was lost: its server ended, or the network between\r\n"),
                 Log().c_str());
        QCOMPARE(window_->Status().PortText(), QString::fromStdString(name + ": устройство пропало"));

        // The server back on its port: the next job connects again.
        server = std::make_unique<test::Ser2net>(link, Path("server"), tcpPort);
        QVERIFY(server->Running());
        window_->RunCommand(IDC_CLEAR_LOG);
        QVERIFY(window_->RunCommand(IDC_LINK_TEST));
        // The same window and port object carry on: the job itself reconnects and says so before
        // its own lines.
        QVERIFY2(Log().starts_with("Port " + name + " opened again\r\n"), Log().c_str());
        QVERIFY2(EndsWithTheVersions(Log()), Log().c_str());
        QCOMPARE(window_->Status().PortText(), QString::fromStdString(name + ": открыт"));
    }
};

QTEST_MAIN(WindowRealLineTest)
#include "WindowRealLineTest.moc"
