// Where the window works: the port list of "SetCom" keeps the ports on other machines
// the user has named (from the profile or the entry under "Режим"), every entry tells
// its whole name and adapter in a tooltip, and the title names port, rate and device.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CSetComDlg.h"
#include "ui/CTavlikDlg.h"
#include "ui/WindowTitle.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace tavlik;

namespace {

// Entries come back in row order, so the tests that compare the result check the order of the list
// as well as its content.
QStringList Entries(const CSetComDlg& dialog)
{
    QStringList entries;
    for (int row = 0; row < dialog.PortList->count(); ++row)
        entries << dialog.PortList->item(row)->text();
    return entries;
}

// Matches the whole text of a row, not a part of it, and gives null when no row has it. ChoosePort
// hands the result straight to setCurrentItem, so a test has to name an entry that is really
// listed.
QListWidgetItem* EntryNamed(const CSetComDlg& dialog, const QString& name)
{
    const QList<QListWidgetItem*> found = dialog.PortList->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace

// Each test starts the window through run_ with a set of ports and a profile text, then drives it
// by command IDs. No dialog waits for a user: the runner that init() prepares records the list of
// "SetCom" and then lets inSettings_ act on the dialog. Restart() in the middle of a test shows
// what outlives the window by way of the profile.
class PortListTest : public QObject {
    Q_OBJECT

    test::WindowRun run_;
    // What the next "SetCom" does with its dialog, and the entries it listed.
    std::function<void(CSetComDlg&)> inSettings_;
    // Overwritten each time the runner gets a dialog, and read by ListedBySetCom after the command
    // has returned.
    QStringList listed_;

    // Looked up through run_ at each call, so code after a Restart() works with whatever run_
    // holds by then.
    test::PortFixture& Fixture() { return *run_.Fixture; }
    CTavlikDlg& Window() { return *run_.Window; }
    // "SetCom": choose the entry and the rate, OK.
    void ChoosePort(const QString& entry, int baudRate)
    {
        // Runs later, inside RunCommand, when the runner calls it; entry and baudRate are
        // therefore captured by value.
        inSettings_ = [=](CSetComDlg& settings) {
            settings.PortList->setCurrentItem(EntryNamed(settings, entry));
            qobject_cast<QLineEdit*>(settings.Control(1005))->setText(QString::number(baudRate));
            settings.accept();
        };
        QVERIFY(Window().RunCommand(ID_MENU_SETCOM));
        // Without this reset the next ListedBySetCom would choose the same entry and rate again
        // instead of only reading the list.
        inSettings_ = nullptr;
    }
    // Relies on inSettings_ being empty: the runner then copies the entries and neither accepts
    // nor rejects the dialog.
    QStringList ListedBySetCom()
    {
        Window().RunCommand(ID_MENU_SETCOM);
        return listed_;
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void init()
    {
        // Only stored here, before the test calls Start(). Tests open "SetCom" after Restart()
        // without installing the runner again, so the restarted window has to get it from here
        // too.
        run_.Prepare = [this](CTavlikDlg& window) {
            window.SetSubDialogRunner([this](QDialog& dialog) {
                // The cast is unchecked: a test that makes the window open another kind of
                // sub-dialog through this runner must tell the types apart first.
                auto& settings = static_cast<CSetComDlg&>(dialog);
                // Copied before inSettings_ runs, so the list is the one the dialog opened with,
                // and it stays readable once the dialog is gone.
                listed_ = Entries(settings);
                if (inSettings_)
                    inSettings_(settings);
            });
        };
    }
    void cleanup() { run_.End(); }

    void aRemotePortStaysListedAfterAnotherIsChosen()
    {
        run_.Start({"/dev/ttyUSB0"}, "[RS-232]\nComPortNumber=0\nPortName=rfc2217://fixture-3.lab:4000\n");
        // The order is part of the check: ports of this machine, then "virtual", then the names on
        // other machines.
        QCOMPARE(ListedBySetCom(), QStringList({QStringLiteral("/dev/ttyUSB0"), QStringLiteral("virtual"),
                                                QStringLiteral("rfc2217://fixture-3.lab:4000")}));
        ChoosePort(QStringLiteral("/dev/ttyUSB0"), 9600);
        QCOMPARE(Fixture().Port->PortName, std::string("/dev/ttyUSB0"));
        // After the restart the current port is /dev/ttyUSB0, so the remote entry expected below
        // can't come from the current port; its name must have been kept separately.
        run_.Restart();
        QCOMPARE(Fixture().Port->PortName, std::string("/dev/ttyUSB0"));
        QCOMPARE(ListedBySetCom(), QStringList({QStringLiteral("/dev/ttyUSB0"), QStringLiteral("virtual"),
                                                QStringLiteral("rfc2217://fixture-3.lab:4000")}));
        // And it can be chosen again from there.
        ChoosePort(QStringLiteral("rfc2217://fixture-3.lab:4000"), 9600);
        QCOMPARE(Fixture().Port->PortName, std::string("rfc2217://fixture-3.lab:4000"));
    }

    void theRemoteEntryChecksTheNameAndKeepsIt()
    {
        run_.Start({}, "");
        QStringList answers = {QStringLiteral("fixture:4000"), QStringLiteral("rfc2217://fixture:99999"),
                               QStringLiteral("  rfc2217://fixture:4000  ")};
        QStringList asked;
        // Notes the text the dialog opens with, then types the next answer; true stands for OK and
        // false for Cancel. An empty queue cancels, which also ends the repeated asking if more
        // prompts come than expected. It captures by reference, so assigning answers anew refills
        // it.
        const auto answer = [&](QInputDialog& dialog) {
            asked << dialog.textValue();
            if (answers.isEmpty())
                return false;
            dialog.setTextValue(answers.takeFirst());
            return true;
        };
        Window().SetInputDialogRunner(answer);
        QVERIFY(Window().RunCommand(ID_MENU_REMOTE_PORT));
        // Asked again after each refusal, with the name as typed.
        QCOMPARE(asked, QStringList({QStringLiteral("rfc2217://"), QStringLiteral("fixture:4000"),
                                     QStringLiteral("rfc2217://fixture:99999")}));
        // One box per refusal, each with its own reason, and a last one that confirms the trimmed
        // name.
        QCOMPARE(run_.Boxes.Texts(),
                 QStringList({QString::fromUtf8("Имя «fixture:4000» не подходит: имя не начинается с rfc2217://."),
                              QString::fromUtf8("Имя «rfc2217://fixture:99999» не подходит: порт «99999» - не число от 1 "
                                                "до 65535."),
                              QString::fromUtf8("Порт rfc2217://fixture:4000 есть в списке «SetCom».")}));
        QCOMPARE(run_.Boxes.Boxes.back().Icon, QMessageBox::Information);
        QCOMPARE(Window().RemotePorts(), std::vector<std::string>{"rfc2217://fixture:4000"});
        // Numbering in the profile starts at 1. On failure the whole profile text is printed.
        QVERIFY2(Fixture().ProfileText().contains(QStringLiteral("RemotePort1=rfc2217://fixture:4000")),
                 qPrintable(Fixture().ProfileText()));
        // The port stays as it was: the entry only lists the name.
        QCOMPARE(Fixture().Port->PortName, std::string("COM1"));

        // A second name comes after it; a name listed already is not listed twice.
        answers = {QStringLiteral("rfc2217://[::1]:4001")};
        // The colons inside the brackets belong to the IPv6 address; only the one after them
        // starts the port number, 4001.
        Window().RunCommand(ID_MENU_REMOTE_PORT);
        answers = {QStringLiteral("rfc2217://fixture:4000")};
        Window().RunCommand(ID_MENU_REMOTE_PORT);
        run_.Restart();
        QCOMPARE(Window().RemotePorts(), (std::vector<std::string>{"rfc2217://fixture:4000", "rfc2217://[::1]:4001"}));
        // With no ports on this machine a placeholder text takes the first row, and Entries counts
        // it like any other. The repeated name has kept its first place rather than moving to the
        // end.
        QCOMPARE(ListedBySetCom(), QStringList({QString::fromUtf8("Нет СОМ портов"), QStringLiteral("virtual"),
                                                QStringLiteral("rfc2217://fixture:4000"),
                                                QStringLiteral("rfc2217://[::1]:4001")}));

        // Cancelled: nothing changes.
        Window().SetInputDialogRunner(answer);
        // With nothing left to answer, the first prompt is cancelled.
        answers.clear();
        // Drops the boxes of the earlier commands, so that the check below sees only what this one
        // shows.
        run_.Boxes.Boxes.clear();
        Window().RunCommand(ID_MENU_REMOTE_PORT);
        QVERIFY(run_.Boxes.Boxes.empty());
        QCOMPARE(Window().RemotePorts().size(), std::size_t(2));
    }

    void theListKeepsTheNewestNames()
    {
        // Fills the list to its limit with board1 to board16, oldest first.
        std::string profile = "[RS-232]\n";
        for (int i = 1; i <= 16; ++i)
            profile += "RemotePort" + std::to_string(i) + "=rfc2217://board" + std::to_string(i) + ":4000\n";
        run_.Start({}, profile);
        QCOMPARE(Window().RemotePorts().size(), std::size_t(16));
        Window().SetInputDialogRunner([](QInputDialog& dialog) {
            dialog.setTextValue(QStringLiteral("rfc2217://board17:4000"));
            return true;
        });
        Window().RunCommand(ID_MENU_REMOTE_PORT);
        // The checks come after a restart, so they cover the stored list: the 17th name pushed out
        // board1, leaving board2 in front, board17 at the back and still 16 names.
        run_.Restart();
        QCOMPARE(Window().RemotePorts().size(), std::size_t(16));
        QCOMPARE(Window().RemotePorts().front(), std::string("rfc2217://board2:4000"));
        QCOMPARE(Window().RemotePorts().back(), std::string("rfc2217://board17:4000"));
    }

    void everyEntryTellsItsWholeNameAndAdapter()
    {
        const std::string sim0 = "/run/user/1000/tavlik/sim0";
        const std::string sim1 = "/run/user/1000/tavlik/sim1";
        test::PortFixture fixture({"/dev/ttyUSB0", "/dev/ttyS0", sim0, sim1},
                                  "[RS-232]\nComPortNumber=0\nPortName=rfc2217://fixture:4000\n");
        // The four cases differ in what is known. Both IDs appear as "(0403:6001)", and the
        // adapter's name before them is found from the IDs, as it isn't given here. An empty
        // serial number or description adds no line, and a port with no details has its bare name
        // as the tip.
        fixture.Ports.Details = {
            {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI", "0403", "6001", "A600AB", "FT232R USB UART"},
            {"/dev/ttyS0", "", "2341", "0043", "", ""},
            {sim0, "", "", "", "", ""},
            {sim1, "", "", "", "", ""},
        };
        // Built directly on the port, without the window and without being shown: the constructor
        // already fills the list and the tips.
        CSetComDlg dialog(fixture.Port.get());
        QStringList tips;
        for (int row = 0; row < dialog.PortList->count(); ++row)
            tips << dialog.PortList->item(row)->toolTip();
        QCOMPARE(tips, QStringList({QString::fromUtf8("/dev/ttyUSB0\nFTDI FT232R serial adapter (0403:6001)\n"
                                                      "FT232R USB UART\nСерийный номер: A600AB"),
                                    QStringLiteral("/dev/ttyS0\nArduino Uno (2341:0043)"), QString::fromStdString(sim0),
                                    QString::fromStdString(sim1),
                                    QString::fromUtf8("virtual\nВстроенное виртуальное устройство"),
                                    QString::fromUtf8("rfc2217://fixture:4000\nПорт на другой машине (RFC 2217)")}));
    }

    void theTitleNamesPortRateAndDevice()
    {
        // PortName decides here: the title says "virtual" although ComPortNumber is 0 and a serial
        // port is present.
        run_.Start({"/dev/ttyUSB0"}, "[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate=57600\n");
        QCOMPARE(Window().windowTitle(), QStringLiteral("Tavlik - virtual, 57600"));
        Window().ShowDevice({"ATmega328P", "STK500"});
        QCOMPARE(Window().windowTitle(), QStringLiteral("Tavlik - virtual, 57600, ATmega328P, STK500"));
        ChoosePort(QStringLiteral("/dev/ttyUSB0"), 115200);
        // Another port: what was known of the device there is forgotten.
        QCOMPARE(Window().windowTitle(), QStringLiteral("Tavlik - /dev/ttyUSB0, 115200"));
        // Cancelled, the title stays.
        inSettings_ = [](CSetComDlg& settings) { settings.reject(); };
        Window().RunCommand(ID_MENU_SETCOM);
        QCOMPARE(Window().windowTitle(), QStringLiteral("Tavlik - /dev/ttyUSB0, 115200"));
    }

    void theTitleNamesTheDeviceOnceItHasAnswered()
    {
        // The classic loader on its own part is the window's default: the title stays.
        run_.Start({}, "[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate=115200\n");
        QVERIFY(Window().RunCommand(IDC_LINK_TEST));
        QCOMPARE(Window().windowTitle(), QStringLiteral("Tavlik - virtual, 115200"));

        // Started again with a part other than the default, so that an answer from the device has
        // something to add to the title.
        run_.Start({}, "[RS-232]\nComPortNumber=0\nPortName=virtual\nBaudRate=115200\nPart=m328p\n");
        // A load does not reach the device: nothing is known yet.
        Window().SetFileDialogRunner([](QFileDialog&) { return false; });
        // The runner's false cancels the file dialog, yet the command itself still counts as run.
        QVERIFY(Window().RunCommand(IDC_LOAD_PROGRAM));
        QCOMPARE(Window().windowTitle(), QStringLiteral("Tavlik - virtual, 115200"));
        QVERIFY(Window().RunCommand(IDC_READ_VERSION));
        QCOMPARE(Window().windowTitle(), QStringLiteral("Tavlik - virtual, 115200, ATmega328P, classic"));
    }

    // QtTest runs theTitleText once per row. Part and loader are left out together when the loader
    // is "classic" and the part is empty or ATmega644; otherwise whichever is known is added, with
    // no comma for an empty one.
    void theTitleText_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QString>("title");
        QTest::newRow("nothing known") << "" << "" << "Tavlik - /dev/ttyUSB0, 115200";
        QTest::newRow("classic with its part") << "ATmega644" << "classic" << "Tavlik - /dev/ttyUSB0, 115200";
        QTest::newRow("classic alone") << "" << "classic" << "Tavlik - /dev/ttyUSB0, 115200";
        QTest::newRow("classic, another part") << "ATmega1284P" << "classic"
                                               << "Tavlik - /dev/ttyUSB0, 115200, ATmega1284P, classic";
        QTest::newRow("part only") << "ATmega328P" << "" << "Tavlik - /dev/ttyUSB0, 115200, ATmega328P";
        QTest::newRow("loader only") << "" << "Link 2" << "Tavlik - /dev/ttyUSB0, 115200, Link 2";
    }
    void theTitleText()
    {
        QFETCH(QString, part);
        QFETCH(QString, loader);
        QFETCH(QString, title);
        QCOMPARE(WindowTitleText("/dev/ttyUSB0", 115200, {part.toStdString(), loader.toStdString()}), title);
    }
};

// Provides main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PortListTest)
#include "PortListTest.moc"
