// Files dropped on the main window load as the "..." buttons load them, into the field
// their names say; a drop is refused while a job runs, and one that holds no file for
// a field is refused as well.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CTavlikDlg.h"
#include "ui/DroppedFiles.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

using namespace tavlik;

namespace {

// Sends made-up drag and drop events to the window and checks which field a file lands in, or that
// nothing happens at all. FilesData packs paths as a file manager would, and DragAndDrop sends the
// drag, then the drop if the drag was taken, then runs the event loop, since the loading is put
// off until the drop has been answered. Results are read from the path boxes, the log and the
// recorded message boxes. init makes a new port and window for every test and every data row, and
// cleanup ends the window before the port it uses.
constexpr const char* kHex = ":0400100001020304E2\n:00000001FF\n";

std::unique_ptr<QMimeData> FilesData(const QStringList& paths)
{
    // The events keep only a pointer to this data, so the caller must hold it until they have been
    // handled.
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Sends a drag over target and, when it is taken, the drop; answers whether the drag
// was taken.
bool DragAndDrop(QWidget& target, const QMimeData& data)
{
    // In target's own coordinates, as an event sent straight to a widget expects.
    const QPoint middle = target.rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    // As on a real desktop, a refused drag is never followed by a drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    QCoreApplication::processEvents(); // the loads come after the drop's answer
    return drop.isAccepted();
}

} // namespace

class WindowDropTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PortFixture> fixture_;
    // Holds a bare pointer to the fixture's port. Declared after fixture_, it is also destroyed
    // first when the test object goes.
    std::unique_ptr<CTavlikDlg> window_;
    test::BoxRecorder boxes_;
    QTemporaryDir files_;
    int dialogs_ = 0;

    // The content is the same whatever the name, so only the name can decide between program and
    // EEPROM.
    QString File(const char* name) { return test::WriteTextFile(files_.filePath(QString::fromLatin1(name)), kHex); }
    QString PathBox(int id) const { return qobject_cast<QLineEdit*>(window_->Control(id))->text(); }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void init()
    {
        fixture_ = std::make_unique<test::PortFixture>();
        // Emptied before the new window takes its runner, so boxes of an earlier test are not
        // counted.
        boxes_ = test::BoxRecorder();
        dialogs_ = 0;
        window_ = std::make_unique<CTavlikDlg>(fixture_->Port.get());
        window_->SetBoxRunner(boxes_.Runner());
        // Answers as a cancelled dialog and counts it: a drop that fell back on asking for a file
        // would load nothing and show up in dialogs_.
        window_->SetFileDialogRunner([this](QFileDialog&) {
            ++dialogs_;
            return false;
        });
    }
    void cleanup()
    {
        window_.reset();
        fixture_.reset();
    }

    void namesSayTheField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("eeprom");
        QTest::newRow("program") << "blink.hex" << false;
        QTest::newRow("_eep.hex") << "blink_eep.hex" << true;
        QTest::newRow(".eep") << "blink.eep" << true;
        QTest::newRow("upper case") << "BLINK_EEP.HEX" << true;
        // The underscore belongs to the ending: "blink_eep.hex" is an EEPROM file, plain "eep.hex"
        // is a program.
        QTest::newRow("eep inside the name") << "eep.hex" << false;
        QTest::newRow("any other file") << "firmware.ihx" << false;
    }
    void namesSayTheField()
    {
        QFETCH(QString, name);
        QFETCH(bool, eeprom);
        // A full path is passed, as a drop delivers it.
        QCOMPARE(IsEepromFileName(QStringLiteral("/some/folder/") + name), eeprom);
    }

    void aDroppedFileLoadsAsItsButtonLoadsIt()
    {
        // kHex puts four bytes at 0x10, so the last one is at 0x10 + 4 - 1 = 0x13, or 19. Both
        // numbers return in the texts expected below.
        const QString program = File("blink.hex");
        QVERIFY(DragAndDrop(*window_, *FilesData({program})));
        QCOMPARE(PathBox(IDC_PROGRAM_PATH), program);
        QCOMPARE(PathBox(IDC_EEPROM_PATH), QString());
        QVERIFY(window_->Control(IDC_WRITE_PROGRAM)->isEnabled());
        QVERIFY(!window_->Control(IDC_WRITE_EEPROM)->isEnabled());
        QCOMPARE(dialogs_, 0); // the drop names the file: no dialog
        // The loader's own boxes and lines, as after "...".
        QCOMPARE(boxes_.Texts(), QStringList({QStringLiteral("Max Real Data Address = 19 (13 h)"),
                                              QStringLiteral("Data file read success\nNumBytes=4")}));
        // Each box text is logged as one entry closed by CR LF; the line break inside the second
        // stays a bare LF.
        QCOMPARE(window_->LogText(), std::string("Max Real Data Address = 19 (13 h)\r\n"
                                                 "Data file read success\nNumBytes=4\r\n"));
    }

    void aProgramAndAnEepromFileLoadTogether()
    {
        const QString program = File("blink.hex");
        const QString eeprom = File("blink.eep");
        // The EEPROM file comes first, so the fields cannot have been filled by position in the
        // list.
        QVERIFY(DragAndDrop(*window_, *FilesData({eeprom, program})));
        QCOMPARE(PathBox(IDC_PROGRAM_PATH), program);
        QCOMPARE(PathBox(IDC_EEPROM_PATH), eeprom);
        QVERIFY(window_->Control(IDC_WRITE_EEPROM)->isEnabled());
        QVERIFY(window_->Control(IDC_WRITE_PROGRAM)->isEnabled());
    }

    void aFileDroppedOnAPathBoxLoadsToo()
    {
        // Not into the box's text as a web address: the box shows the loaded path.
        const QString eeprom = File("blink_eep.hex");
        // Dropped on the program's box, the file still goes to the EEPROM field: the name decides,
        // not the place.
        QVERIFY(DragAndDrop(*window_->Control(IDC_PROGRAM_PATH), *FilesData({eeprom})));
        QCOMPARE(PathBox(IDC_EEPROM_PATH), eeprom);
        QCOMPARE(PathBox(IDC_PROGRAM_PATH), QString());
        // Text dragged onto a box stays the box's own business.
        QMimeData text;
        text.setText(QStringLiteral("typed"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_->Control(IDC_PROGRAM_PATH), &enter);
        QVERIFY(enter.isAccepted());
        // The same text is refused by the window itself, which takes files only.
        QVERIFY(!DragAndDrop(*window_, text));
    }

    void dropsWithoutAFileForAFieldAreRefused_data()
    {
        QTest::addColumn<QString>("what");
        // Both names belong to the program field, which has room for one file, so neither is
        // loaded.
        QTest::newRow("two program files") << "two";
        QTest::newRow("a folder") << "folder";
        // The address ends in a program's name but is no local file; the name alone is not enough.
        QTest::newRow("a web address") << "web";
    }
    void dropsWithoutAFileForAFieldAreRefused()
    {
        QFETCH(QString, what);
        std::unique_ptr<QMimeData> data;
        if (what == QLatin1String("two"))
            data = FilesData({File("a.hex"), File("b.hex")});
        else if (what == QLatin1String("folder"))
            data = FilesData({files_.path()});
        else {
            data = std::make_unique<QMimeData>();
            data->setUrls({QUrl(QStringLiteral("https://example.org/blink.hex"))});
        }
        QVERIFY(!DragAndDrop(*window_, *data));
        // A refusal is silent: no log line and no box.
        QVERIFY(window_->LogText().empty());
        QVERIFY(boxes_.Boxes.empty());
    }

    void aDropIsRefusedWhileAJobRuns()
    {
        const QString program = File("blink.hex");
        std::unique_ptr<QMimeData> data = FilesData({program});
        // Starts as true, so the check at the end passes only if the drag was really tried inside
        // the job and refused.
        bool taken = true;
        QVERIFY(window_->RunAsJob([&] { taken = DragAndDrop(*window_, *data); }));
        // A drag that came in before the job began ends in a drop that is refused as well.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // Sent with no job running, so it is accepted; the job begins between this drag and its
        // drop.
        QCoreApplication::sendEvent(window_.get(), &enter);
        QVERIFY(enter.isAccepted());
        bool dropped = true;
        QVERIFY(window_->RunAsJob([&] {
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window_.get(), &drop);
            dropped = drop.isAccepted();
            // Events are run inside the job and again after it, so a load put off by the refused
            // drop would show in the path box or the log in either case.
            QCoreApplication::processEvents();
        }));
        QCoreApplication::processEvents();
        QVERIFY(!taken);
        QVERIFY(!dropped);
        QCOMPARE(PathBox(IDC_PROGRAM_PATH), QString());
        QVERIFY(window_->LogText().empty());
        // Once the job has returned, the same drop is taken.
        QVERIFY(DragAndDrop(*window_, *data));
        QCOMPARE(PathBox(IDC_PROGRAM_PATH), program);
    }
};

// The generated main creates the application that widgets need and runs the private slots in the
// order they are declared.
QTEST_MAIN(WindowDropTest)
#include "WindowDropTest.moc"
