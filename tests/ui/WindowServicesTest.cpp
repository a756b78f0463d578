// The services the main window offers the jobs: message boxes, file dialogs, log
// panel, progress bar, control texts and check boxes.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CTavlikDlg.h"
#include "ui/FileDialogs.h"
#include "ui/LogPanelText.h"
#include "ui/TitleFit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tavlik;

// Drives a real main window through the services its jobs call and checks what a user would see in
// boxes, dialogs, log panel, progress bar and controls. A new port fixture and window are built
// before each test and torn down after it, so no log text or bar position carries over. Callbacks
// installed as box and dialog runners stand in for the user: they look at the box or dialog while
// it exists and return the answer. This struct copies a dialog's settings inside such a callback,
// so the test can compare them after the call has returned.
struct DialogSnapshot {
    QString Title;
    QFileDialog::AcceptMode Mode = QFileDialog::AcceptOpen;
    QString Suffix;
    QStringList Filters;
    QString SelectedFilter;
    QString Directory;
    bool NonNative = false;
    bool FiltersHidden = false;
    bool AsksBeforeReplacing = false;

    // The values are listed in the order of the fields, so a field added or moved above needs the
    // same change here. The canonical path resolves symbolic links, which lets a temporary folder
    // reached through a link compare equal. An overwrite property that was not set reads as false.
    static DialogSnapshot Of(QFileDialog& dialog)
    {
        return {dialog.windowTitle(),
                dialog.acceptMode(),
                dialog.defaultSuffix(),
                dialog.nameFilters(),
                dialog.selectedNameFilter(),
                dialog.directory().canonicalPath(),
                dialog.testOption(QFileDialog::DontUseNativeDialog),
                dialog.testOption(QFileDialog::HideNameFilterDetails),
                dialog.property(kConfirmOverwrite).toBool()};
    }
};

class WindowServicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PortFixture> fixture_;
    // Declared after the fixture because the window is built on a raw pointer to the fixture's
    // port and must be destroyed before it.
    std::unique_ptr<CTavlikDlg> window_;
    test::BoxRecorder boxes_;

    QPlainTextEdit* Panel() const { return qobject_cast<QPlainTextEdit*>(window_->Control(IDC_LOG)); }
    QProgressBar* Bar() const { return qobject_cast<QProgressBar*>(window_->Control(IDC_PROGRESS)); }
    // Writes straight into the panel widget, past AppendLog, so the panel then differs from
    // LogText as it does after a user types there.
    void Type(const QString& text)
    {
        Panel()->moveCursor(QTextCursor::End);
        Panel()->insertPlainText(text);
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void init()
    {
        fixture_ = std::make_unique<test::PortFixture>();
        // Emptied before the new window gets its runner, so a count of one box means one box from
        // this test.
        boxes_ = test::BoxRecorder();
        window_ = std::make_unique<CTavlikDlg>(fixture_->Port.get());
        window_->SetBoxRunner(boxes_.Runner());
    }
    void cleanup()
    {
        // The window goes before the fixture, since it holds the pointer to the fixture's port.
        window_.reset();
        fixture_.reset();
    }

    // Only the information flag gives the information icon. No icon at all, and even the error
    // icon, come out as a warning. The yes/no bit is independent: 0x34 is 0x30 with 0x4 added, a
    // warning with two buttons.
    void iconFollowsTheFlags_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("yesNo");
        QTest::newRow("information") << 0x40u << int(QMessageBox::Information) << false;
        QTest::newRow("MB_OK alone") << 0x0u << int(QMessageBox::Warning) << false;
        QTest::newRow("warning") << 0x30u << int(QMessageBox::Warning) << false;
        QTest::newRow("yes/no without icon") << 0x4u << int(QMessageBox::Warning) << true;
        QTest::newRow("yes/no with warning") << 0x34u << int(QMessageBox::Warning) << true;
        QTest::newRow("error icon") << 0x10u << int(QMessageBox::Warning) << false;
    }
    void iconFollowsTheFlags()
    {
        QFETCH(unsigned, flags);
        QFETCH(int, icon);
        QFETCH(bool, yesNo);
        window_->MessageBox("Line one\nLine two <b>", flags);
        QCOMPARE(boxes_.Boxes.size(), std::size_t(1));
        const test::RecordedBox& box = boxes_.Boxes.front();
        QCOMPARE(box.Title, QStringLiteral("tavlik"));
        QCOMPARE(box.Text, QStringLiteral("Line one\nLine two <b>"));
        QCOMPARE(int(box.Icon), icon);
        // The single button is wrapped as StandardButtons because both branches of the conditional
        // must have the same type as the Yes and No pair.
        QCOMPARE(box.Buttons, yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(box.Modal);
    }

    // File names end up in these texts. With automatic format detection Qt could take "<a>" for
    // markup and drop it from the name shown, so plain text is required.
    void boxesShowPlainTextModalToTheWindow()
    {
        auto box = MakeMessageBox(window_.get(), "Error open <a>.hex", MB_OK);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->parentWidget(), window_.get());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
    }

    // Esc must give the harmless answer: IDOK where OK is the only button, IDNO where there is a
    // question. Zero can stand for Esc because no real button has that value.
    void modalBoxAnswersWithThePressedButton_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("button"); // 0: Esc
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << MB_OK << int(QMessageBox::Ok) << IDOK;
        QTest::newRow("ok by Esc") << MB_ICONINFORMATION << 0 << IDOK;
        QTest::newRow("yes") << MB_YESNO << int(QMessageBox::Yes) << IDYES;
        QTest::newRow("no") << MB_YESNO << int(QMessageBox::No) << IDNO;
        QTest::newRow("question by Esc") << (MB_YESNO | MB_ICONWARNING) << 0 << IDNO;
    }
    // RunBoxModally returns only when the box closes, so the key or click is queued first and is
    // delivered once the box's own event loop runs. The box is the context object of both timers,
    // so a timer still pending dies with it.
    void modalBoxAnswersWithThePressedButton()
    {
        QFETCH(unsigned, flags);
        QFETCH(int, button);
        QFETCH(int, answer);
        auto box = MakeMessageBox(window_.get(), "Вы точно хотите записать биты блокировок?", flags);
        QMessageBox* shown = box.get();
        QTimer::singleShot(0, shown, [shown, button] {
            if (button == 0)
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                shown->button(QMessageBox::StandardButton(button))->click();
        });
        QTimer::singleShot(5000, shown, [shown] { shown->done(0); }); // never wait for a user
        QCOMPARE(RunBoxModally(*box), answer);
    }

    void appendLogShowsTheWholeLog()
    {
        window_->AppendLog("WriteProgramOK\r\n");
        window_->AppendLog("Data file read success\nNumBytes=2048\r\n");
        // Two CR LF pairs make three blocks, the last one empty. The lone line feed adds none and
        // is shown as the mark U+21B5.
        QCOMPARE(window_->LogText(), std::string("WriteProgramOK\r\nData file read success\nNumBytes=2048\r\n"));
        // The lone line feed stays inside its line: the count ends that line.
        QCOMPARE(Panel()->document()->blockCount(), 3);
        QCOMPARE(Panel()->document()->findBlockByNumber(1).text(),
                 QStringLiteral("Data file read success\u21B5NumBytes=2048"));
        QCOMPARE(Panel()->document()->findBlockByNumber(2).text(), QString());
    }

    // The log is kept apart from the panel, and AppendLog puts the whole log back when the two
    // differ, even if it adds nothing itself.
    void appendLogDropsTypedTextEvenWhenEmpty()
    {
        window_->AppendLog("first\r\n");
        Type(QStringLiteral("typed"));
        window_->AppendLog("");
        QCOMPARE(window_->LogText(), std::string("first\r\n"));
        QCOMPARE(Panel()->toPlainText(), QStringLiteral("first\n"));

        // SetItemText changes the panel but not the log, so the fuse lines vanish at the next
        // append and "first" comes back. The panel gives a plain line feed where the log holds CR
        // LF.
        window_->SetItemText(IDC_LOG, "FuseLowBits=ff\r\nBlbBits=ef\r\n");
        QCOMPARE(Panel()->toPlainText(), QStringLiteral("FuseLowBits=ff\nBlbBits=ef\n"));
        window_->AppendLog("ReadBlbBits OK\r\n");
        QCOMPARE(Panel()->toPlainText(), QStringLiteral("first\nReadBlbBits OK\n"));
    }

    void appendLogLeavesAMatchingPanelAlone()
    {
        for (int i = 0; i < 60; ++i)
            window_->AppendLog("line\r\n");
        window_->show();
        QApplication::processEvents();
        QScrollBar* scroll = Panel()->verticalScrollBar();
        // Without a real scroll range both ends would be 0 and the checks below would prove
        // nothing. That is why 60 lines are added and the window is shown and laid out first.
        QVERIFY(scroll->maximum() > 0);
        scroll->setValue(scroll->maximum());
        window_->AppendLog("");
        QCOMPARE(scroll->value(), scroll->maximum()); // not rewritten, so not scrolled back

        window_->AppendLog("last\r\n");
        QCOMPARE(scroll->value(), 0); // rewritten: shown from the first line, no scroll to the end
    }

    // Typed text goes too, although it was never in the log, and clearing again when both are
    // empty changes nothing.
    void clearLogEmptiesLogAndPanel()
    {
        window_->AppendLog("a\r\n");
        Type(QStringLiteral("typed"));
        window_->ClearLog();
        QCOMPARE(window_->LogText(), std::string());
        QCOMPARE(Panel()->toPlainText(), QString());
        window_->ClearLog();
        QCOMPARE(Panel()->toPlainText(), QString());
    }

    void progressOutsideTheRangeShowsTheNearerEnd_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("shown");
        QTest::newRow("above") << 254 << 248;
        QTest::newRow("half") << 124 << 124;
        QTest::newRow("below") << -1 << 0;
        QTest::newRow("last page") << 247 << 247;
    }
    void progressOutsideTheRangeShowsTheNearerEnd()
    {
        QFETCH(int, position);
        QFETCH(int, shown);
        // Starting from 100 exposes a missing clamp: QProgressBar ignores a value outside its
        // range, so an unclamped 254 would leave 100 on the bar instead of 248.
        window_->SetProgress(100);
        window_->SetProgress(position);
        QCOMPARE(Bar()->minimum(), 0);
        QCOMPARE(Bar()->maximum(), 248);
        QCOMPARE(Bar()->value(), shown);
    }

    void controlTextsAndCheckBoxes()
    {
        window_->SetItemText(IDC_PROGRAM_PATH, "/home/user/прошивка.hex");
        window_->SetItemText(IDC_PERCENT, " 50.00%");
        QCOMPARE(qobject_cast<QLineEdit*>(window_->Control(IDC_PROGRAM_PATH))->text(),
                 QString::fromUtf8("/home/user/прошивка.hex"));
        QCOMPARE(qobject_cast<QLabel*>(window_->Control(IDC_PERCENT))->text(), QStringLiteral(" 50.00%"));

        window_->CheckItem(IDC_BLB11, true);
        QVERIFY(window_->IsItemChecked(IDC_BLB11));
        // Ticking one box must not tick its neighbour.
        QVERIFY(!window_->IsItemChecked(IDC_BLB12));
        QVERIFY(qobject_cast<QCheckBox*>(window_->Control(IDC_BLB11))->isChecked());
        window_->CheckItem(IDC_BLB11, false);
        QVERIFY(!window_->IsItemChecked(IDC_BLB11));

        window_->EnableItem(IDC_WRITE_PROGRAM, true);
        QVERIFY(window_->Control(IDC_WRITE_PROGRAM)->isEnabled());
        window_->EnableItem(IDC_WRITE_PROGRAM, false);
        QVERIFY(!window_->Control(IDC_WRITE_PROGRAM)->isEnabled());
    }

    void openDialogIsConfiguredFromTheRequest()
    {
        QTemporaryDir directory;
        FileDialogRequest request;
        request.Title = "Открыть файл программы";
        request.DefaultExtension = "hex";
        request.InitialPath = directory.filePath(QStringLiteral("old.hex")).toStdString();
        // Description and pattern alternate between the bars and a double bar ends the list, so
        // this string gives two filters.
        request.Filter = "hex файлы (*.hex)|*.hex|Все файлы (*.*)|*.*||";
        request.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;

        DialogSnapshot seen;
        window_->SetFileDialogRunner([&](QFileDialog& dialog) {
            seen = DialogSnapshot::Of(dialog);
            return false;
        });
        // A cancelled dialog must leave the caller's path as it was, so it starts with a value
        // that any write would change.
        std::string chosen = "unchanged";
        QVERIFY(!window_->FileDialog(request, chosen));
        QCOMPARE(chosen, std::string("unchanged"));
        QCOMPARE(seen.Title, QString::fromUtf8("Открыть файл программы"));
        QCOMPARE(seen.Mode, QFileDialog::AcceptOpen);
        QCOMPARE(seen.Suffix, QStringLiteral("hex"));
        QCOMPARE(seen.Filters.size(), 2);
        // The description is shown as the request wrote it, first entry selected.
        QCOMPARE(seen.SelectedFilter, QString::fromUtf8("hex файлы (*.hex)"));
        QCOMPARE(seen.Directory, QDir(directory.path()).canonicalPath());
        QVERIFY(seen.NonNative);
        QVERIFY(seen.FiltersHidden);
    }

    // The runner accepts without choosing a file, so the result comes from the request alone:
    // "flash" plus the default extension "hex" gives "flash.hex". The first call keeps the
    // request's default flags, which ask before replacing; the second sets flags without the
    // prompt, and the question is off.
    void saveDialogAddsTheExtensionAndAsksBeforeReplacing()
    {
        QTemporaryDir directory;
        FileDialogRequest request;
        request.Save = true;
        request.Title = "Save";
        request.DefaultExtension = "hex";
        request.InitialPath = directory.filePath(QStringLiteral("flash")).toStdString();
        request.Filter = "hex файлы (*.hex)|*.hex||";

        DialogSnapshot seen;
        window_->SetFileDialogRunner([&](QFileDialog& dialog) {
            seen = DialogSnapshot::Of(dialog);
            return true;
        });
        std::string chosen;
        QVERIFY(window_->FileDialog(request, chosen));
        QCOMPARE(QString::fromStdString(chosen), directory.filePath(QStringLiteral("flash.hex")));
        QCOMPARE(seen.Mode, QFileDialog::AcceptSave);
        QVERIFY(seen.AsksBeforeReplacing);

        request.Flags = OFN_EXPLORER;
        QVERIFY(window_->FileDialog(request, chosen));
        QVERIFY(!seen.AsksBeforeReplacing);
    }

    void theReplaceQuestionIsAsWideAsItsTitle_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(IDYES);
        QTest::newRow("no") << int(IDNO);
    }
    // Accepting a file that exists raises the replace question from inside the dialog's accept,
    // and the box runner answers it. Yes lets the dialog finish and FileDialog return true; No
    // leaves it unaccepted and FileDialog returns false.
    void theReplaceQuestionIsAsWideAsItsTitle()
    {
        QFETCH(int, answer);
        QTemporaryDir directory;
        // The file has to exist on disk, or there is nothing to replace and no question.
        const QString existing = test::WriteTextFile(directory.filePath(QStringLiteral("board_eep.hex")), "old");
        FileDialogRequest request;
        request.Save = true;
        // A title longer than the question: the box grows with it.
        request.Title = "Запись ПЗУ в файл, который уже есть в этой папке";
        request.InitialPath = existing.toStdString();
        request.Filter = "hex файлы (*.hex)|*.hex||";
        QString title;
        int boxWidth = 0;
        QFont boxFont;
        QString question;
        // Replaces the recorder set in init. The size hint and font are taken here, while the box
        // exists.
        window_->SetBoxRunner([&](QMessageBox& box) {
            title = box.windowTitle();
            question = box.text();
            boxWidth = box.sizeHint().width();
            boxFont = box.font();
            return answer;
        });
        bool accepted = false;
        window_->SetFileDialogRunner([&](QFileDialog& dialog) {
            dialog.selectFile(existing);
            // Called by name because accept is protected in QFileDialog. It runs at once in this
            // thread, so the result can be read on the next line.
            QMetaObject::invokeMethod(&dialog, "accept"); // the dialog's OK
            accepted = dialog.result() == QDialog::Accepted;
            return accepted;
        });
        std::string chosen;
        QCOMPARE(window_->FileDialog(request, chosen), answer == IDYES);
        QCOMPARE(accepted, answer == IDYES);
        QCOMPARE(title, QString::fromUtf8("Запись ПЗУ в файл, который уже есть в этой папке"));
        QVERIFY2(question.startsWith(QStringLiteral("board_eep.hex")), qPrintable(question));
        // Measured with the box's own font, so the check holds whatever font the machine uses.
        QVERIFY2(boxWidth >= TitleBarWidth(title, boxFont),
                 qPrintable(QStringLiteral("%1 < %2").arg(boxWidth).arg(TitleBarWidth(title, boxFont))));
    }
};

// Supplies a main with the QApplication that widgets need, and runs init and cleanup around each
// data row as well as each plain test.
QTEST_MAIN(WindowServicesTest)
#include "WindowServicesTest.moc"
