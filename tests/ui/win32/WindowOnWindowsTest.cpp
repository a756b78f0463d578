// The window on Windows, started the way the program starts it: the profile under
// %APPDATA%\Tavlik, a program file in a folder with a Cyrillic name written to the
// built-in virtual device and verified through the window's own buttons, and "SetCom"
// listing the system's COM names and taking their numbers.

#include "UiTestSupport.h"
#include "app/CTavlikApp.h"
#include "portnames/PortNames.h"
#include "profile/Profile.h"
#include "ui/CSetComDlg.h"
#include "ui/ControlIds.h"
#include "ui/CTavlikDlg.h"

#include <QDir>
#include <QListWidget>
#include <QtTest>

#include <fstream>

using namespace tavlik;

namespace {

// Two pages and a bit, the last page partly filled: the jobs send whole pages.
QByteArray ThreePageProgram()
{
    QByteArray hex;
    // Addresses run from 0x0000 to 0x0200 in steps of 16, which gives 33 full records, or 528
    // bytes.
    for (int address = 0; address < 0x210; address += 16) {
        QByteArray record;
        // A data record in Intel HEX order: byte count, address high byte, address low byte, type
        // 0, then the data.
        record.append(char(16));
        record.append(char(address >> 8));
        record.append(char(address & 0xFF));
        record.append(char(0));
        for (int i = 0; i < 16; ++i)
            record.append(char((address + i * 7) & 0xFF));
        unsigned sum = 0;
        // The cast matters because char may be signed, and bytes from 0x80 up would then be
        // subtracted from the sum.
        for (char byte : record)
            sum += static_cast<unsigned char>(byte);
        // The checksum brings the record's byte sum to zero modulo 256. The first record sums to
        // 16 + 840 = 0x358, so its checksum is 0x100 - 0x58 = 0xA8. The outer mask turns 0x100
        // into 0 when the low byte of the sum is already zero.
        record.append(char((0x100 - (sum & 0xFF)) & 0xFF));
        hex += ':' + record.toHex().toUpper() + "\r\n";
    }
    return hex + ":00000001FF\r\n";
}

} // namespace

class WindowOnWindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir appData_;
    std::string profilePath_;

private slots:
    void initTestCase()
    {
        QVERIFY(appData_.isValid());
        QCoreApplication::setApplicationName(QStringLiteral("tavlik"));
        // This has to come before DefaultProfilePath, so that the path leads into the temporary
        // folder and not into the user's own profile.
        qputenv("APPDATA", QDir::toNativeSeparators(appData_.path()).toLocal8Bit());
        profilePath_ = DefaultProfilePath("tavlik");
        QCOMPARE(QDir::fromNativeSeparators(QString::fromStdString(profilePath_)).toLower(),
                 (appData_.path() + QStringLiteral("/Tavlik/tavlik.INI")).toLower());
        // The stream in init() creates a file but no folder, so the folder must exist before the
        // first test.
        QVERIFY(QDir(appData_.path()).mkpath(QStringLiteral("Tavlik")));
    }
    void init()
    {
        // Runs before each test and each data row. The temporary stream truncates the file and
        // closes it at the end of the statement, so a baud rate saved by one test doesn't reach
        // the next.
        std::ofstream(profilePath_) << "[RS-232]\nComPortNumber=0\nBaudRate=9600\nPortName=virtual\n";
    }

    void aProgramIsWrittenAndVerifiedOnTheVirtualDevice()
    {
        QTemporaryDir files;
        QVERIFY(QDir(files.path()).mkpath(QStringLiteral("Прошивки")));
        const QString program = QDir::toNativeSeparators(files.filePath(QStringLiteral("Прошивки/мигалка.hex")));
        {
            // The inner scope closes the file, so its contents are on disk before the window loads
            // it.
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ThreePageProgram());
        }
        CTavlikApp app(QStringLiteral("tavlik"));
        CRs232& port = app.CreatePort();
        QVERIFY(port.IsOpen());
        // Declared before the window, so the recorder is destroyed after the window that uses its
        // runner.
        test::BoxRecorder boxes;
        CTavlikDlg window(&port);
        window.SetBoxRunner(boxes.Runner());
        // Stands in for a user at the dialog: picks the program file and reports acceptance by
        // returning true.
        window.SetFileDialogRunner([&](QFileDialog& dialog) {
            dialog.selectFile(program);
            return true;
        });
        QVERIFY(window.RunCommand(IDC_LOAD_PROGRAM));
        QVERIFY2(window.Control(IDC_WRITE_PROGRAM)->isEnabled(), window.LogText().c_str());
        QVERIFY(window.RunCommand(IDC_WRITE_PROGRAM));
        QVERIFY(window.RunCommand(IDC_VERIFY_PROGRAM));
        const std::string& log = window.LogText();
        QVERIFY2(log.find("WriteProgramOK\r\n") != std::string::npos, log.c_str());
        QVERIFY2(log.find("VerifyProgram OK\r\n") != std::string::npos, log.c_str());
        // Both texts were found above, so this compares real positions and not npos.
        QVERIFY2(log.find("WriteProgramOK\r\n") < log.find("VerifyProgram OK\r\n"), log.c_str());
    }

    void theWindowsSettingsAreKeptInTheProfileUnderAppData()
    {
        {
            CTavlikApp app(QStringLiteral("tavlik"));
            CRs232& port = app.CreatePort();
            QCOMPARE(port.PortName, std::string(kVirtualPortName));
            // Differs from both the 9600 written by init() and the fallback 0 below, so neither an
            // unsaved value nor a missing key can pass. The profile is read only after the scope
            // has destroyed the app.
            port.BaudRate = 57600;
        }
        const Profile profile(profilePath_);
        QCOMPARE(profile.GetInt("RS-232", "BaudRate", 0), 57600);
    }

    void setComListsTheComNamesAndTakesTheirNumbers_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<unsigned>("number");
        QTest::newRow("first") << 0 << QStringLiteral("COM3") << 3u;
        QTest::newRow("two digits") << 1 << QStringLiteral("COM10") << 10u;
        QTest::newRow("the last there is") << 2 << QStringLiteral("COM256") << 256u;
    }
    void setComListsTheComNamesAndTakesTheirNumbers()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(unsigned, number);
        test::PortFixture fixture({"COM3", "COM10", "COM256"}, "[RS-232]\nComPortNumber=3\nPortName=COM3\n");
        test::BoxRecorder boxes;
        CSetComDlg settings(fixture.Port.get(), nullptr, boxes.Runner());
        QListWidget* list = settings.PortList;
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        // Only the first four entries are compared, so others may follow. Sorting by text would
        // put COM10 ahead of COM3.
        QCOMPARE(shown.mid(0, 4), QStringList({QStringLiteral("COM3"), QStringLiteral("COM10"),
                                               QStringLiteral("COM256"), QStringLiteral("virtual")}));
        // No event loop runs between this selection and the checks, so ComPortNumber must be up to
        // date once the call returns.
        list->setCurrentRow(row);
        QCOMPARE(QString::fromStdString(CSetComDlg::EntryPortName(*list->currentItem())), name);
        QCOMPARE(settings.ComPortNumber, number);
    }
};

QTEST_MAIN(WindowOnWindowsTest)
#include "WindowOnWindowsTest.moc"
