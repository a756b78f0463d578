// Results stay readable: the fuse report in the log when the user asks for it, a saved
// file named in the log, a cancelled save that leaves no line, and a save into a
// read-only folder that says why and lets the user choose another file.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CTavlikDlg.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <deque>

using namespace tavlik;

class WindowResultsTest : public QObject {
    Q_OBJECT

    test::WindowRun run_;
    QTemporaryDir files_;
    std::deque<QString> answers_; // what the file dialogs answer, in turn; none: cancel
    std::vector<QString> initialNames_;
    QString readOnly_;

    CTavlikDlg& Window() { return *run_.Window; }
    std::string Log() { return Window().LogText(); }
    QString Panel() { return qobject_cast<QPlainTextEdit*>(Window().Control(IDC_LOG))->toPlainText(); }

    // A folder nobody may write into, root included (immutable where chattr can make it
    // so); empty when this machine cannot make one.
    QString ReadOnlyFolder()
    {
        const QString folder = files_.filePath(QStringLiteral("locked"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder});
        readOnly_ = folder;
        QFile probe(folder + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return QString();
        }
        return folder;
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void init()
    {
        answers_.clear();
        initialNames_.clear();
        run_.Prepare = [this](CTavlikDlg& window) {
            window.SetFileDialogRunner([this](QFileDialog& dialog) {
                initialNames_.push_back(dialog.selectedFiles().value(0));
                if (answers_.empty())
                    return false;
                dialog.selectFile(answers_.front());
                answers_.pop_front();
                return true;
            });
        };
    }
    void cleanup()
    {
        run_.End();
        if (!readOnly_.isEmpty()) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), readOnly_});
            QFile::setPermissions(readOnly_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            readOnly_.clear();
        }
    }

    void theFuseReportLeavesThePanelUnlessAsked_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("as always") << false;
        QTest::newRow("kept") << true;
    }
    void theFuseReportLeavesThePanelUnlessAsked()
    {
        QFETCH(bool, keep);
        run_.Start();
        if (keep)
            Window().MenuCommand(ID_MENU_KEEP_REPORTS)->trigger();
        QString whileBoxOpen;
        run_.Boxes.OnBox = [&] { whileBoxOpen = Panel(); };
        QVERIFY(Window().RunCommand(IDC_READ_FUSES));
        QVERIFY2(whileBoxOpen.startsWith(QStringLiteral("FuseLowBits=")), qPrintable(whileBoxOpen));
        const std::string report = whileBoxOpen.toStdString();
        if (keep) {
            QVERIFY2(Log().starts_with("FuseLowBits="), Log().c_str());
            QVERIFY2(Log().ends_with("\r\nReadBlbBits OK\r\n") && Log().find("BlbBits=") != std::string::npos, Log().c_str());
        } else {
            QCOMPARE(Log(), std::string("ReadBlbBits OK\r\n"));
        }
        QCOMPARE(Panel().contains(QStringLiteral("FuseHighBits=")), keep);
    }

    void aSavedEepromFileIsNamedAndACancelLeavesNoLine()
    {
        run_.Start();
        const QString saved = files_.filePath(QStringLiteral("board_eep.hex"));
        answers_.push_back(saved);
        QVERIFY(Window().RunCommand(IDC_READ_EEPROM));
        QVERIFY2(Log() == "Saved to " + saved.toStdString() + "\r\n", Log().c_str());
        QVERIFY(QFileInfo::exists(saved));
        QVERIFY(run_.Boxes.Boxes.empty()); // as always, no box for the save

        // The device read, then the dialog cancelled: no line, and the bar says so.
        Window().RunCommand(IDC_CLEAR_LOG);
        QVERIFY(Window().RunCommand(IDC_READ_EEPROM));
        QCOMPARE(Log(), std::string());
        QVERIFY2(Window().Status().ResultText().contains(QStringLiteral("отменено")),
                 qPrintable(Window().Status().ResultText()));
        // The dialog offered the EEPROM file's name, the one saved last.
        QCOMPARE(initialNames_.back(), saved);
    }

    void aReadOnlyFolderSaysWhyAndTheDataGoElsewhere()
    {
        const QString folder = ReadOnlyFolder();
        if (folder.isEmpty())
            QSKIP("no folder here refuses this user's writes");
        run_.Start();
        const QString refused = folder + QStringLiteral("/board_eep.hex");
        const QString elsewhere = files_.filePath(QStringLiteral("elsewhere_eep.hex"));
        answers_ = {refused, elsewhere};
        run_.Fixture->Devices.LastDevice->Memory().Eeprom[7] = 0x5A;
        const std::size_t receivedBefore = run_.Fixture->Devices.LastDevice->Received().size();
        QVERIFY(Window().RunCommand(IDC_READ_EEPROM));
        const std::size_t received = run_.Fixture->Devices.LastDevice->Received().size() - receivedBefore;

        QCOMPARE(run_.Boxes.Boxes.size(), std::size_t(1));
        const QString box = run_.Boxes.Boxes[0].Text;
        QVERIFY2(box.startsWith(QStringLiteral("Error open ") + refused + QStringLiteral("\nReason: ")), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("not permitted")) || box.contains(QStringLiteral("denied")), qPrintable(box));
        QVERIFY2(Log().starts_with("Error open " + refused.toStdString() + "\r\nReason: "), Log().c_str());
        QVERIFY2(Log().ends_with("\r\nSaved to " + elsewhere.toStdString() + "\r\n"), Log().c_str());
        // The second dialog started at the path that failed; the data are those read once.
        QCOMPARE(initialNames_.size(), std::size_t(2));
        QCOMPARE(initialNames_[1], refused);
        QFile file(elsewhere);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readLine().startsWith(":020000020000FC"));
        QVERIFY(file.readLine().startsWith(":10000000ffffffffffffff5a"));
        // One read of 128 blocks ('R' and a block number each) and no second.
        QVERIFY2(received < 2 * 128 * 2, qPrintable(QString::number(received)));
    }
};

QTEST_MAIN(WindowResultsTest)
#include "WindowResultsTest.moc"
