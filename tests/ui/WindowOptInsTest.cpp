// The opt-ins of the "Режим" menu: each is off at first, kept in the profile when ticked
// and taken up again at the next start, and does what it says; off, the window works
// as it always has.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "emulator/EmulatedUno.h"
#include "line/MemorySerialDevice.h"
#include "ui/CTavlikDlg.h"
#include "ui/WindowMode.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

using namespace tavlik;

namespace {

constexpr const char* kProgramHex = ":0400100001020304E2\n:00000001FF\n";
constexpr const char* kEepromHex = ":0400000001020304F2\n:00000001FF\n";

} // namespace

class WindowOptInsTest : public QObject {
    Q_OBJECT

    test::WindowRun run_;
    QTemporaryDir files_;
    QString chosen_; // what the file dialogs answer

    test::PortFixture& Fixture() { return *run_.Fixture; }
    CTavlikDlg& Window() { return *run_.Window; }
    QString File(const char* name, const char* text)
    {
        return test::WriteTextFile(files_.filePath(QString::fromLatin1(name)), text);
    }
    void Load(int button, const QString& path)
    {
        chosen_ = path;
        QVERIFY(Window().RunCommand(button));
    }
    std::string Log() { return Window().LogText(); }
    QString PathBox(int id) { return qobject_cast<QLineEdit*>(Window().Control(id))->text(); }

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

    void eachItemIsKeptAndTakenUpAtTheNextStart_data()
    {
        QTest::addColumn<int>("command");
        for (const ModeItem& item : ModeItems())
            QTest::newRow(item.Key) << item.CommandId;
    }
    void eachItemIsKeptAndTakenUpAtTheNextStart()
    {
        QFETCH(int, command);
        const ModeItem& item = *std::ranges::find(ModeItems(), command, &ModeItem::CommandId);
        const QString key = QString::fromLatin1(item.Key);
        run_.Start();
        QVERIFY(!Window().MenuCommand(command)->isChecked());
        QVERIFY(!Fixture().ProfileText().contains(key)); // nothing is written unasked

        Window().MenuCommand(command)->trigger();
        QVERIFY(Window().Mode().*item.Flag);
        QVERIFY2(Fixture().ProfileText().contains(key + QStringLiteral("=1")), qPrintable(Fixture().ProfileText()));
        // Only its own key: the others stay out of the file.
        for (const ModeItem& other : ModeItems())
            QCOMPARE(Fixture().ProfileText().contains(QString::fromLatin1(other.Key)), &other == &item);

        run_.Restart();
        QVERIFY(Window().MenuCommand(command)->isChecked());
        QVERIFY(Window().Mode().*item.Flag);
        Window().MenuCommand(command)->trigger();
        QVERIFY(!(Window().Mode().*item.Flag));
        QVERIFY(Fixture().ProfileText().contains(key + QStringLiteral("=0")));
        run_.Restart();
        QVERIFY(!Window().MenuCommand(command)->isChecked());
    }

    void theLastFilesLoadAgainAtStart()
    {
        const QString program = File("app.hex", kProgramHex);
        const QString eeprom = File("app_eep.hex", kEepromHex);
        run_.Start();
        Load(IDC_LOAD_PROGRAM, program); // before the item is ticked: remembered when it is
        Window().MenuCommand(ID_MENU_REMEMBER_FILES)->trigger();
        Load(IDC_LOAD_EEPROM, eeprom);
        QVERIFY(Fixture().ProfileText().contains(QStringLiteral("ProgramFile=") + program));
        QVERIFY(Fixture().ProfileText().contains(QStringLiteral("EepromFile=") + eeprom));

        run_.Restart();
        // Loaded by the loaders, with their log lines, before the window shows: no boxes.
        QCOMPARE(PathBox(IDC_PROGRAM_PATH), program);
        QCOMPARE(PathBox(IDC_EEPROM_PATH), eeprom);
        for (int id : {IDC_WRITE_PROGRAM, IDC_VERIFY_PROGRAM, IDC_WRITE_EEPROM, IDC_VERIFY_EEPROM})
            QVERIFY(Window().Control(id)->isEnabled());
        QVERIFY2(Log().find("Data file read success\nNumBytes=4\r\n") != std::string::npos, Log().c_str());
        QVERIFY(Log().find("EEPROM file read success\nNumBytes=4\r\n") != std::string::npos);
        QVERIFY(run_.Boxes.Boxes.empty());
        // Boxes are back for the user's own loads.
        Load(IDC_LOAD_PROGRAM, program);
        QCOMPARE(run_.Boxes.Boxes.size(), std::size_t(2));

        // A remembered file that has gone says so in the log, and its buttons stay off.
        QVERIFY(QFile::remove(eeprom));
        run_.Restart();
        QVERIFY2(Log().find("Error open " + eeprom.toStdString()) != std::string::npos, Log().c_str());
        QVERIFY(!Window().Control(IDC_WRITE_EEPROM)->isEnabled());
        QVERIFY(Window().Control(IDC_WRITE_PROGRAM)->isEnabled());

        // Off, the files stay in the profile but nothing loads.
        Window().MenuCommand(ID_MENU_REMEMBER_FILES)->trigger();
        run_.Restart();
        QCOMPARE(PathBox(IDC_PROGRAM_PATH), QString());
        QVERIFY(Log().empty());
    }

    void theLogFollowsItsNewestLine()
    {
        run_.Start();
        Window().show();
        auto* panel = qobject_cast<QPlainTextEdit*>(Window().Control(IDC_LOG));
        for (int line = 0; line < 100; ++line)
            Window().AppendLog("line " + std::to_string(line) + "\r\n");
        QApplication::processEvents();
        // As the window always did: the panel stays at its first line.
        QVERIFY(panel->verticalScrollBar()->maximum() > 0);
        QCOMPARE(panel->verticalScrollBar()->value(), 0);

        Window().MenuCommand(ID_MENU_FOLLOW_LOG)->trigger(); // ticking it goes to the end at once
        QCOMPARE(panel->verticalScrollBar()->value(), panel->verticalScrollBar()->maximum());
        panel->verticalScrollBar()->setValue(0);
        Window().AppendLog("newest\r\n");
        QApplication::processEvents();
        QCOMPARE(panel->verticalScrollBar()->value(), panel->verticalScrollBar()->maximum());
    }

    void aWriteIsVerifiedWhenAsked_data()
    {
        QTest::addColumn<int>("load");
        QTest::addColumn<int>("write");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("verified");
        QTest::newRow("program") << int(IDC_LOAD_PROGRAM) << int(IDC_WRITE_PROGRAM) << "WriteProgramOK\r\n"
                                 << "VerifyProgram OK\r\n";
        QTest::newRow("EEPROM") << int(IDC_LOAD_EEPROM) << int(IDC_WRITE_EEPROM) << "WriteEeprom OK\r\n"
                                << "VerifyEeprom OK\r\n";
    }
    void aWriteIsVerifiedWhenAsked()
    {
        QFETCH(int, load);
        QFETCH(int, write);
        QFETCH(QString, written);
        QFETCH(QString, verified);
        run_.Start();
        Window().MenuCommand(ID_MENU_FILE_PAGES_ONLY)->trigger(); // one page, so that it is quick
        Load(load, File(load == IDC_LOAD_PROGRAM ? "app.hex" : "app_eep.hex",
                        load == IDC_LOAD_PROGRAM ? kProgramHex : kEepromHex));
        Window().ClearLog();
        QVERIFY(Window().RunCommand(write));
        QVERIFY2(Log().ends_with(written.toStdString()), Log().c_str()); // off: the write alone

        Window().MenuCommand(ID_MENU_VERIFY_AFTER_WRITE)->trigger();
        Window().ClearLog();
        run_.Boxes.Boxes.clear();
        QVERIFY(Window().RunCommand(write));
        const std::size_t writeLine = Log().find(written.toStdString());
        QVERIFY2(writeLine != std::string::npos && Log().ends_with(verified.toStdString()) &&
                     Log().find(verified.toStdString()) > writeLine,
                 Log().c_str());
        QCOMPARE(run_.Boxes.Boxes.size(), std::size_t(2)); // the write's box, then the verify's

        // A write that fails is not verified.
        Fixture().Devices.LastDevice->Faults().Silent = true;
        Window().ClearLog();
        QVERIFY(Window().RunCommand(write));
        QVERIFY2(Log().find(verified.toStdString()) == std::string::npos, Log().c_str());
        QVERIFY(Log().find(written.toStdString()) == std::string::npos);
    }

    void theLinesArePulsedBeforeEachDeviceJob()
    {
        run_.Start();
        auto* line = static_cast<MemorySerialDevice*>(Fixture().Port->hCom.get());
        QVERIFY(Window().RunCommand(IDC_LINK_TEST));
        QVERIFY(line->ModemLineChanges().empty()); // off: the lines stay inactive

        Window().MenuCommand(ID_MENU_RESET_BEFORE_JOB)->trigger();
        const std::int64_t before = Fixture().Time.NowMicros();
        QVERIFY(Window().RunCommand(IDC_LINK_TEST));
        const unsigned both = kModemDtr | kModemRts;
        QCOMPARE(line->ModemLineChanges().size(), std::size_t(2));
        QCOMPARE(line->ModemLineChanges()[0], (ModemLineChange{before, both, true}));
        // Active for 100 ms, as tavlik-cli --reset does, then 100 ms to settle before the job.
        QCOMPARE(line->ModemLineChanges()[1], (ModemLineChange{before + 100'000, both, false}));
        QCOMPARE(Log(), std::string("Boot:1.2 Prog:3.4\r\nBoot:1.2 Prog:3.4\r\n"));

        // Jobs without the device send nothing, and so pulse nothing.
        Window().RunCommand(IDC_CLEAR_LOG);
        QCOMPARE(line->ModemLineChanges().size(), std::size_t(2));
    }

    // "Загрузчик": the loader the jobs speak, kept in the profile as its --loader name.
    void theLoaderMenuChoosesTheLoaderAndKeepsIt()
    {
        emulator::EmulatedUno* uno = nullptr;
        run_.Start({}, "[RS-232]\nComPortNumber=1\nBaudRate=115200\n", [&uno](test::PortFixture& fixture, const std::string&) {
            fixture.Devices.MakeBoard = [&uno] {
                auto board = std::make_unique<emulator::EmulatedUno>();
                uno = board.get();
                return board;
            };
        });
        QVERIFY(Window().MenuCommand(ID_MENU_LOADER_CLASSIC)->isChecked());
        QVERIFY(!Fixture().ProfileText().contains(QStringLiteral("Loader")));

        Window().MenuCommand(ID_MENU_LOADER_ARDUINO)->trigger();
        QVERIFY(!Window().MenuCommand(ID_MENU_LOADER_CLASSIC)->isChecked());
        QVERIFY2(Fixture().ProfileText().contains(QStringLiteral("Loader=arduino")), qPrintable(Fixture().ProfileText()));
        QVERIFY(Window().RunCommand(IDC_READ_VERSION));
        // optiboot keeps no version of the program: the line after the versions says so.
        QCOMPARE(Log(), std::string("Loader: arduino (optiboot 4.4) on an ATmega328P\r\nBoot:4.4 Prog:255.255\r\n"
                                    "Prog:255.255: this loader keeps no program version; these are the two erased "
                                    "bytes below it, where a program may keep its own\r\n"
                                    "arduino (optiboot, STK500v1) 4.4, ATmega328P (signature 1E 95 0F): flash 32768 "
                                    "bytes in 128-byte pages, boot section at 0x7E00, EEPROM 1024 bytes; at 115200 "
                                    "baud\r\n"));
        // What it cannot do is disabled, and says why.
        for (int id : {IDC_READ_FUSES, IDC_READ_EEPROM}) {
            QVERIFY(!Window().Control(id)->isEnabled());
            QCOMPARE(Window().Control(id)->toolTip(), QString::fromUtf8("Загрузчик arduino (optiboot, STK500v1) этого не умеет"));
        }
        QVERIFY(Window().Control(IDC_LINK_TEST)->isEnabled());
        QCOMPARE(Window().Control(IDC_LINK_TEST)->toolTip(), QString());
        QVERIFY(Window().windowTitle().contains(QStringLiteral("ATmega328P")));
        // What optiboot cannot do ends at once, with one line, and nothing sent.
        QVERIFY(uno != nullptr);
        const std::size_t taken = uno->Taken().size();
        Window().RunCommand(IDC_CLEAR_LOG);
        QVERIFY(Window().RunCommand(IDC_READ_FUSES));
        QCOMPARE(Log(), std::string("The arduino (optiboot, STK500v1) loader cannot read the fuse and lock bytes\r\n"));
        QCOMPARE(uno->Taken().size(), taken);

        run_.Restart();
        QVERIFY(Window().MenuCommand(ID_MENU_LOADER_ARDUINO)->isChecked());
        QVERIFY(Window().Mode().Family == LoaderKind::Arduino);
        Window().MenuCommand(ID_MENU_LOADER_CLASSIC)->trigger();
        QVERIFY(Fixture().ProfileText().contains(QStringLiteral("Loader=classic")));
        // The classic loader can: enabled again, as the template has them.
        for (int id : {IDC_READ_FUSES, IDC_READ_EEPROM}) {
            QVERIFY(Window().Control(id)->isEnabled());
            QCOMPARE(Window().Control(id)->toolTip(), QString());
        }
    }
};

QTEST_MAIN(WindowOptInsTest)
#include "WindowOptInsTest.moc"
