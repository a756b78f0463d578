// The main window: its controls as the template lays them out, the menu, the about
// box, the binding of every button to its job, and the rules while a job runs.

#include "UiTestSupport.h"
#include "protocol/Link2Frame.h"
#include "support/IdleApplication.h"
#include "ui/ControlIds.h"
#include "ui/CAboutDlg.h"
#include "ui/CSetComDlg.h"
#include "ui/CTavlikDlg.h"
#include "ui/DialogGroupBox.h"
#include "ui/DialogUnits.h"
#include "ui/WindowMode.h"
#include "version/TavlikVersion.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace tavlik;

namespace {

// One row of the table below: what a control has to be right after the window is built, before it
// is shown or any job has run.
struct ExpectedControl {
    // Minus one marks a control without an identifier of its own, a label or a group box. Such
    // rows are looked up by kind and text, so that pair has to be unique in the window.
    int Id;
    const char* Kind; // Qt class name
    const char* Text;
    // In dialog units, not pixels; DialogUnits turns them into pixels for the font in use.
    int X, Y, Width, Height;
    bool Enabled;
};

// The window's template, written out once more here so that a slip in either copy shows.
const ExpectedControl kExpected[] = {
    {1, "QPushButton", "Выход", 350, 200, 55, 14, true},
    {1000, "QLineEdit", "", 5, 15, 210, 12, true},
    {1001, "QPushButton", "...", 220, 15, 15, 12, true},
    {1002, "QPushButton", "...", 220, 40, 15, 12, true},
    {1003, "QLineEdit", "", 5, 40, 210, 12, true},
    {1004, "tavlik::LogPanel", "", 5, 60, 140, 120, true},
    {1005, "QPushButton", "Тест связи", 155, 60, 50, 14, true},
    {1006, "QPushButton", "Считать версию", 155, 80, 65, 14, true},
    {1007, "QPushButton", "Записать программу", 155, 100, 85, 14, false},
    {1008, "QPushButton", "Сверить программу", 155, 120, 85, 14, false},
    {1009, "QPushButton", "Записать ПЗУ", 155, 140, 65, 14, false},
    {1010, "QPushButton", "Сверить ПЗУ", 155, 160, 65, 14, false},
    {-1, "QLabel", "Файл программы (*.hex)", 75, 1, 84, 8, true},
    {-1, "QLabel", "Файл ПЗУ (*_eep.hex)", 75, 30, 76, 8, true},
    {1011, "QProgressBar", "", 5, 200, 105, 10, true},
    {1012, "QLabel", "0.0", 120, 200, 30, 8, true},
    {1013, "QPushButton", "Тест зап в буф", 255, 15, 70, 14, false},
    {1014, "QPushButton", "Тест зап флэш", 330, 15, 70, 14, false},
    {1015, "QPushButton", "Тест зап ПЗУ", 255, 35, 70, 14, false},
    {1016, "QPushButton", "Старт прогр.  и выход", 255, 200, 85, 14, true},
    {1017, "QPushButton", "Чтение Fuse байт", 330, 35, 70, 14, true},
    {1018, "QPushButton", "Запись Blb бит", 285, 81, 70, 14, false},
    {1019, "QCheckBox", "Blb01 запрет записи в App", 271, 110, 105, 10, false},
    {1020, "QCheckBox", "Blb02 запрет чтения из App", 271, 126, 110, 10, false},
    {1021, "QCheckBox", "Blb11 запрет записи в Boot", 271, 150, 108, 10, false},
    {1022, "QCheckBox", "Blb12 запрет чтения из Boot", 271, 166, 111, 10, false},
    {-1, "tavlik::DialogGroupBox", "BootLock", 265, 140, 120, 40, true},
    {-1, "tavlik::DialogGroupBox", "AppLock", 265, 100, 120, 40, true},
    {1023, "tavlik::WrappingButton", "Считать ПЗУ и записать в файл", 155, 180, 65, 22, true},
    {1024, "QPushButton", "Очистить текст", 5, 185, 60, 13, true},
    {-1, "tavlik::DialogGroupBox", "Биты защиты", 250, 70, 145, 120, true},
    {1025, "QPushButton", "Чтение программы", 255, 55, 70, 14, false},
};

// The buttons and check boxes, by identifier.
const std::map<int, const char*> kCommandControls = [] {
    // Picked out of kExpected once, before the tests run, so a button added to the table is
    // covered by the job tests without a second list.
    std::map<int, const char*> controls;
    // The kind is matched by its ending, so tavlik::WrappingButton of row 1023 counts as a button
    // beside the plain QPushButton rows. Unnamed rows drop out, as they have no key to be stored
    // under.
    for (const ExpectedControl& row : kExpected)
        if (row.Id > 0 && (QByteArray(row.Kind).endsWith("Button") || QByteArray(row.Kind) == "QCheckBox"))
            controls[row.Id] = row.Kind;
    return controls;
}();

// The unnamed controls, found by their text.
QWidget* FindByText(QWidget& window, const QString& kind, const QString& text)
{
    // The class name is the object's own, with its namespace, and has to match exactly: asking for
    // QPushButton does not find a tavlik::WrappingButton. The first match wins.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (kind == QLatin1String(child->metaObject()->className()) && test::TextOf(child) == text)
            return child;
    }
    // The callers that may meet a missing control test for this null before they use the result.
    return nullptr;
}

} // namespace

// Each test gets a new fixture and a new window from init(). Message boxes, file dialogs and
// sub-dialogs go to recorders instead of the screen, so no test waits for a user. The tests act
// through RunCommand, menu triggers, clicks and keys, then compare the log text, the recorders and
// what the fixture's device received.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PortFixture> fixture_;
    // Declared after the fixture, so it is destroyed before it: the window works on the fixture's
    // port through a plain pointer.
    std::unique_ptr<CTavlikDlg> window_;
    test::BoxRecorder boxes_;
    // Titles of the file dialogs a job asked for, in order. The runner set in NewWindow notes the
    // title and declines the dialog.
    QStringList dialogTitles_;
    std::vector<QDialog*> subDialogs_;
    // Titles of the sub-dialogs that menu commands would have opened; the dialogs themselves are
    // not run.
    QStringList subDialogCaptions_;

    void NewWindow()
    {
        // The old window goes first, because the next line destroys the fixture whose port it
        // points to.
        window_.reset();
        fixture_ = std::make_unique<test::PortFixture>();
        boxes_ = test::BoxRecorder();
        dialogTitles_.clear();
        subDialogCaptions_.clear();
        window_ = std::make_unique<CTavlikDlg>(fixture_->Port.get());
        window_->SetBoxRunner(boxes_.Runner());
        // Returning false stands for a cancelled dialog. A test that needs a file chosen sets a
        // runner of its own that selects one and returns true.
        window_->SetFileDialogRunner([this](QFileDialog& dialog) {
            dialogTitles_ << dialog.windowTitle();
            return false;
        });
        window_->SetSubDialogRunner([this](QDialog& dialog) { subDialogCaptions_ << dialog.windowTitle(); });
    }
    // The log panel is a class of its own derived from QPlainTextEdit, so the cast succeeds and
    // the tests can use the ordinary editor calls.
    QPlainTextEdit* Panel() const { return qobject_cast<QPlainTextEdit*>(window_->Control(IDC_LOG)); }

    // Every button, check box and menu command with its enabled state.
    std::map<QString, bool> CommandStates() const
    {
        // Controls are stored under their number, such as "1005", and menu entries under "menu "
        // and their number, so the two kinds cannot overwrite each other. Comparing two such maps
        // shows any change between two moments.
        std::map<QString, bool> states;
        for (const auto& [id, kind] : kCommandControls) {
            Q_UNUSED(kind);
            states[QString::number(id)] = window_->Control(id)->isEnabled();
        }
        // The casts give the braced list a single element type, without which the loop could not
        // deduce it.
        for (int id : {int(ID_MENU_ABOUT), int(ID_MENU_SETCOM), int(ID_MENU_MODE), int(IDM_ABOUTBOX), int(ID_MENU_REMOTE_PORT),
                       int(ID_MENU_LANGUAGE), int(ID_MENU_RUSSIAN), int(ID_MENU_ENGLISH)})
            states[QStringLiteral("menu ") + QString::number(id)] = window_->MenuCommand(id)->isEnabled();
        // The mode entries come from the program's own table, so an entry added there is checked
        // here too.
        for (const ModeItem& item : ModeItems())
            states[QStringLiteral("menu ") + QString::number(item.CommandId)] =
                window_->MenuCommand(item.CommandId)->isEnabled();
        return states;
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void init() { NewWindow(); }
    void cleanup()
    {
        // The same order as in NewWindow: the window before the port it uses.
        window_.reset();
        fixture_.reset();
    }

    void controlsFollowTheTemplate()
    {
        // The expected pixels are worked out from the window's own font, so the test does not
        // depend on which font the platform supplies.
        DialogUnits units(window_->font());
        for (const ExpectedControl& row : kExpected) {
            const QString text = QString::fromUtf8(row.Text);
            QWidget* control = row.Id > 0 ? window_->Control(row.Id) : FindByText(*window_, QString::fromLatin1(row.Kind), text);
            QVERIFY2(control != nullptr, row.Text);
            QCOMPARE(QString::fromLatin1(control->metaObject()->className()), QString::fromLatin1(row.Kind));
            // The object name carries the identifier as decimal text. The tab order test reads the
            // identifiers back from these names, so it depends on this.
            if (row.Id > 0)
                QCOMPARE(control->objectName(), QString::number(row.Id));
            QCOMPARE(test::TextOf(control), text);
            // geometry() is relative to the parent, so this also fixes the control's place in the
            // widget that holds it, not only its size.
            QCOMPARE(control->geometry(), units.Rect(row.X, row.Y, row.Width, row.Height));
            QCOMPARE(control->isEnabled(), row.Enabled);
        }
        // The template's full size is asked of the percent label's parent, the widget in which the
        // controls are laid out.
        QCOMPARE(window_->Control(IDC_PERCENT)->parentWidget()->size(), units.Size(412, 221));
    }

    // Compares the space each caption needs in the current font with the size its control was
    // given, so a longer text or a wider font fails here and does not end up cut off on the
    // screen.
    void everyCaptionFitsItsControl()
    {
        for (const ExpectedControl& row : kExpected) {
            // Edit fields, the log panel and the progress bar have no caption to measure.
            if (*row.Text == '\0')
                continue;
            QWidget* control = row.Id > 0 ? window_->Control(row.Id)
                                          : FindByText(*window_, QString::fromLatin1(row.Kind), QString::fromUtf8(row.Text));
            QSize needs = test::CaptionNeeds(control);
            QVERIFY2(needs.width() <= control->width() && needs.height() <= control->height(),
                     qPrintable(QStringLiteral("%1 needs %2x%3, has %4x%5")
                                    .arg(QString::fromUtf8(row.Text))
                                    .arg(needs.width())
                                    .arg(needs.height())
                                    .arg(control->width())
                                    .arg(control->height())));
        }
        // The long caption of 1023 takes more than one line.
        QWidget* readEeprom = window_->Control(IDC_READ_EEPROM);
        // One line of the font would be the height of a caption that did not wrap; needing more
        // shows that the wrapping button was really put to use.
        QVERIFY(test::CaptionNeeds(readEeprom).height() > QFontMetrics(readEeprom->font()).height());
    }

    void groupBoxesFrameTheirControls()
    {
        // The helper returns the offenders, so a failure names them.
        const QStringList crossing = test::ControlsCrossingGroupFrames(*window_);
        QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(u',')));
        // So that the check above had something to check: the lock bit controls are framed.
        QCOMPARE(window_->findChildren<DialogGroupBox*>().size(), 3);
        const QRect protection =
            FindByText(*window_, QStringLiteral("tavlik::DialogGroupBox"), QString::fromUtf8("Биты защиты"))->geometry();
        // In template units the outer frame spans 250 to 395 across and 70 to 190 down; BLB12, at
        // 271 to 382 and 166 to 176, lies inside it.
        for (int id : {IDC_WRITE_LOCK, IDC_BLB01, IDC_BLB12})
            QVERIFY(protection.contains(window_->Control(id)->geometry()));
    }

    // Draws a group box into an image without a window and looks for its frame there, because the
    // crossing test is only worth something if the measured frame is the painted one.
    void groupBoxFrameIsDrawnWhereItIsMeasured()
    {
        DialogGroupBox group(QStringLiteral("AppLock"));
        group.setFont(window_->font());
        group.resize(200, 60);
        const QImage image = group.grab().toImage();
        // The middle of the empty box, pixel 100, 30, is clear of both title and frame and so
        // gives the background colour.
        const QRgb background = image.pixel(group.width() / 2, group.height() / 2);
        // Right of the title, the first drawn row from the top is the frame's edge.
        const int column = group.width() - 10;
        // The column is 190 of 200. Were the title to reach it, the scan would stop at a letter
        // and take it for the frame.
        QVERIFY(column > group.TitleRect().right());
        // Stays at -1 if the column holds nothing but background, and then the comparison with the
        // frame's top fails.
        int firstDrawn = -1;
        for (int row = 0; row < image.height() && firstDrawn < 0; ++row)
            if (image.pixel(column, row) != background)
                firstDrawn = row;
        QCOMPARE(firstDrawn, group.FrameRect().top());
        QVERIFY(group.FrameRect().top() < group.TitleRect().bottom()); // the title sits across the edge
    }

    void tabOrderIsTemplateOrder()
    {
        // The order of the table's rows is the order expected. Unnamed controls, the progress bar
        // and the percent label are left out because Tab does not stop at them.
        QList<int> expected;
        for (const ExpectedControl& row : kExpected)
            if (row.Id > 0 && row.Id != IDC_PROGRESS && row.Id != IDC_PERCENT)
                expected << row.Id;
        QList<int> chain;
        // The focus chain is a ring, so the walk ends when it is back at its start. Starting at
        // Exit, the table's first row, lets the two lists be compared as they are.
        QWidget* first = window_->Control(IDC_EXIT);
        QWidget* widget = first;
        do {
            bool ok = false;
            int id = widget->objectName().toInt(&ok);
            // The ring also holds widgets that are not template controls. One counts only if its
            // name is a number, the window gives that same widget for the number, and it accepts
            // Tab.
            if (ok && window_->Control(id) == widget && (widget->focusPolicy() & Qt::TabFocus))
                chain << id;
            widget = widget->nextInFocusChain();
        } while (widget != first);
        QCOMPARE(chain, expected);
        QVERIFY(!(window_->Control(IDC_PROGRESS)->focusPolicy() & Qt::TabFocus));
        QVERIFY(!(window_->Control(IDC_PERCENT)->focusPolicy() & Qt::TabFocus));
    }

    void windowAtStart()
    {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Tavlik - COM1, 9600")); // the profile's defaults
        QVERIFY(qobject_cast<QPushButton*>(window_->Control(IDC_EXIT))->isDefault());
        // focusWidget() names the child that will get the keys once the window is active, so it
        // can be asked before the window is shown.
        QCOMPARE(window_->focusWidget(), window_->Control(IDC_EXIT));
        Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
        // It opens at the template's size, the smallest it can be; larger, the log grows.
        window_->show();
        QApplication::processEvents();
        // Events are processed first so that showing the window has taken effect before its size
        // is read.
        QCOMPARE(window_->size(), window_->minimumSize());

        auto* bar = qobject_cast<QProgressBar*>(window_->Control(IDC_PROGRESS));
        QCOMPARE(bar->minimum(), 0);
        // The same 248 as in the log's "1 of 248 pages". The bar is left at 247 after a full
        // write, the number of the last page counted from 0.
        QCOMPARE(bar->maximum(), 248);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!bar->isTextVisible());
        QCOMPARE(qobject_cast<QLabel*>(window_->Control(IDC_PERCENT))->text(), QStringLiteral("0.0"));
        QCOMPARE(Panel()->toPlainText(), QString());
        QCOMPARE(Panel()->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The panel takes typed text on purpose: leaving with Exit copies it into the log.
        QVERIFY(!Panel()->isReadOnly());

        QList<QSize> sizes = window_->windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(32, 32)));
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(boxes_.Boxes.empty());
    }

    void startDrainsTheLine()
    {
        // Opening drains once with the standard timing: at least one silent 300 ms read.
        QVERIFY(fixture_->Time.NowMicros() >= 300'000);
        // The port is already open when init() returns, which is why other tests can reach for the
        // fixture's last device at once.
        QVERIFY(fixture_->Port->IsOpen());
    }

    void menuBarHoldsThreeCommandsAndTheModeMenu()
    {
        QList<QAction*> actions = window_->MenuBar()->actions();
        QCOMPARE(actions.size(), 4);
        const QStringList texts = {QString::fromUtf8("О программе"), QStringLiteral("SetCom"),
                                   QString::fromUtf8("Режим"), QStringLiteral("&About Tavlik...")};
        const QList<int> ids = {ID_MENU_ABOUT, ID_MENU_SETCOM, ID_MENU_MODE, IDM_ABOUTBOX};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(actions[i]->text(), texts[i]);
            // The lookup by number returns the very action that sits on the bar, so triggering it
            // in a test does what choosing the entry does.
            QCOMPARE(actions[i], window_->MenuCommand(ids[i]));
            // The commands straight on the bar; the mode menu after "SetCom".
            QCOMPARE(actions[i]->menu() != nullptr, ids[i] == ID_MENU_MODE);
        }
        // The two first opt-ins, the later ones, the loader, the remote port and the language.
        QStringList captions;
        // Separators are written as "-", so the comparison also fixes where the groups of entries
        // are divided.
        for (QAction* item : actions[2]->menu()->actions())
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
        QCOMPARE(captions, QStringList({QString::fromUtf8("Быстрая связь"), QString::fromUtf8("Только страницы файла"),
                                        QString::fromUtf8("Загружать последние файлы при запуске"),
                                        QString::fromUtf8("Показывать последнюю строку текста"),
                                        QString::fromUtf8("Сверять после записи"),
                                        QString::fromUtf8("Импульс DTR и RTS перед каждой операцией"),
                                        QString::fromUtf8("Оставлять отчёты устройства в тексте"),
                                        QString::fromUtf8("SetCom открывается на текущем порту"),
                                        QStringLiteral("-"), QString::fromUtf8("Загрузчик"),
                                        QString::fromUtf8("Порт на другой машине..."), QStringLiteral("-"),
                                        QString::fromUtf8("Язык / Language")}));
        QStringList loaders;
        // The star is added to ticked entries, so one comparison covers both the captions and
        // which loader is chosen when the profile names none.
        for (QAction* item : window_->MenuCommand(ID_MENU_LOADER)->menu()->actions())
            loaders << item->text() + (item->isChecked() ? QStringLiteral(" *") : QString());
        QCOMPARE(loaders, QStringList({QString::fromUtf8("Классический (classic) *"),
                                       QStringLiteral("Uno, Nano: optiboot (arduino, 115200)"),
                                       QStringLiteral("Mega 2560: STK500v2 (wiring, 115200)"),
                                       QString::fromUtf8("Автоматически: тот, что ответит (auto)")}));
        for (const ModeItem& item : ModeItems()) {
            QAction* action = window_->MenuCommand(item.CommandId);
            QVERIFY(action->isCheckable());
            QVERIFY(!action->isChecked()); // off unless the profile says otherwise
            // Each table entry holds a pointer to its flag in the window's mode. The tick and the
            // flag are checked separately, as the menu could show one thing and the jobs follow
            // another.
            QVERIFY(!(window_->Mode().*item.Flag));
        }
        QCOMPARE(actions[2]->menu()->actions()[0], window_->MenuCommand(ID_MENU_FAST_LINK));
        QCOMPARE(actions[2]->menu()->actions()[1], window_->MenuCommand(ID_MENU_FILE_PAGES_ONLY));
        QVERIFY(window_->Link().Timing() == LinkTiming::Standard);
    }

    // Goes both ways: entries triggered in the window have to reach the link, the mode and the
    // profile, and a window started on a written profile has to take its settings from there.
    void modeItemsFollowAndKeepTheProfile()
    {
        const QString profile = fixture_->Directory.filePath(QStringLiteral("tavlik.INI"));
        window_->MenuCommand(ID_MENU_FAST_LINK)->trigger();
        // The timing changes at once on the open link, without a new start.
        QVERIFY(window_->Link().Timing() == LinkTiming::Fast);
        // Two flags in one check: the entry sets its own and leaves its neighbour alone.
        QVERIFY(window_->Mode().FastLink && !window_->Mode().FilePagesOnly);
        window_->MenuCommand(ID_MENU_FILE_PAGES_ONLY)->trigger();
        QVERIFY(window_->Mode().FilePagesOnly);
        // The window is still open here, so the keys have to be written when the entries are
        // triggered.
        QFile file(profile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("FastLink=1") && text.contains("FilePagesOnly=1"), text.constData());
        file.close();

        // A window started on that profile has both ticked and the fast timing.
        window_.reset();
        auto port = std::make_unique<test::PortFixture>(std::vector<std::string>{},
                                                        "[RS-232]\nFastLink=1\nFilePagesOnly=0\n");
        // The window takes its keys from the profile the port object read, not from a
        // second read of the file: a change made in between is not seen.
        {
            // The file now says the opposite of what the port object read: 0 and 1 in place of 1
            // and 0. A window that read the file again would show the wrong entry ticked.
            QFile changed(port->Directory.filePath(QStringLiteral("tavlik.INI")));
            QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
            changed.write("[RS-232]\nFastLink=0\nFilePagesOnly=1\n");
        }
        CTavlikDlg fast(port->Port.get());
        QVERIFY(fast.MenuCommand(ID_MENU_FAST_LINK)->isChecked());
        QVERIFY(!fast.MenuCommand(ID_MENU_FILE_PAGES_ONLY)->isChecked());
        QVERIFY(fast.Link().Timing() == LinkTiming::Fast);
        NewWindow();
    }

    // The part for the files comes from the profile too, read and never written; a name
    // the table does not know is said in the log, and the classic part holds.
    void thePartComesFromTheProfile()
    {
        window_.reset();
        auto named = std::make_unique<test::PortFixture>(std::vector<std::string>{}, "[RS-232]\nPart=m328p\n");
        CTavlikDlg uno(named->Port.get());
        // The pointer is tested first, since it is null when the profile names no known part.
        QVERIFY(uno.Mode().NamedPart != nullptr && *uno.Mode().NamedPart == kATmega328P);
        // Asked of the loader and not of the mode, to show that the named part has reached the
        // jobs. The classic part would give 248 pages.
        QCOMPARE(uno.Loader().Target().ApplicationPages(), 120);
        QVERIFY(uno.LogText().empty());
        // Makes the window write the profile, so that the check below can show the Part line
        // surviving a change of another key.
        uno.MenuCommand(ID_MENU_FAST_LINK)->trigger();
        QFile file(named->Directory.filePath(QStringLiteral("tavlik.INI")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Part=m328p"));

        auto unknown = std::make_unique<test::PortFixture>(std::vector<std::string>{}, "[RS-232]\nPart=atmega8\n");
        CTavlikDlg classic(unknown->Port.get());
        // An unknown name leaves no part at all rather than a guess at a similar one.
        QVERIFY(classic.Mode().NamedPart == nullptr);
        QVERIFY(classic.Loader().Target() == kClassicPart);
        QCOMPARE(QString::fromStdString(classic.LogText()),
                 QStringLiteral("Part=atmega8 in the profile names no part known (ATmega644, ATmega644P, ATmega328P, "
                                "ATmega1284P, ATmega2560); the files load for the classic part\r\n"));
        NewWindow();
    }

    // Writes a program of a single page and counts the bytes the device receives, so the menu
    // entry is followed from the tick to the line.
    void theFilePagesItemReachesTheProgramJobs()
    {
        QTemporaryDir directory;
        const QString program = directory.filePath(QStringLiteral("one-page.hex"));
        {
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The first record holds four bytes for address 0x0010, which lies in page 0; the
            // second ends the file. The checksum makes the record's bytes add up to zero:
            // 04+10+01+02+03+04 is 1E, and E2 completes it to 100 hex.
            file.write(":0400100001020304E2\n:00000001FF\n");
        }
        // Stands for the user choosing the file: it selects the path and accepts.
        window_->SetFileDialogRunner([&](QFileDialog& dialog) {
            dialog.selectFile(program);
            return true;
        });
        window_->MenuCommand(ID_MENU_FILE_PAGES_ONLY)->trigger();
        // The load comes first, because the write below takes its data from the program loaded
        // here.
        QVERIFY(window_->RunCommand(IDC_LOAD_PROGRAM));
        // The device has already received the bytes of earlier traffic. This count separates them
        // from those of the write.
        const std::size_t before = fixture_->Devices.LastDevice->Received().size();
        QVERIFY(window_->RunCommand(IDC_WRITE_PROGRAM));
        const std::string& log = window_->LogText();
        QVERIFY2(log.find("File pages only: 1 of 248 pages\r\nWriteProgramOK\r\n") != std::string::npos, log.c_str());
        // The probe, which this classic device ignores; 'W', the page's 256 bytes and
        // its checksum, then 'P' and page 0: one page only.
        const auto& received = fixture_->Devices.LastDevice->Received();
        const std::vector<std::uint8_t> probe = link2::RequestFrame(link2::Command::Identify);
        // 260 bytes follow the probe: 1 for 'W', 256 of data, 1 checksum, and 2 for 'P' and the
        // page number. A second page would make the count larger.
        QCOMPARE(received.size() - before, probe.size() + std::size_t(1 + 256 + 1 + 2));
        QVERIFY(std::equal(probe.begin(), probe.end(), received.begin() + std::ptrdiff_t(before)));
        const std::size_t page = before + probe.size();
        // Counted from 'W' at 0, the data takes offsets 1 to 256 and the checksum 257, which puts
        // 'P' at 258 and the page number at 259.
        QCOMPARE(int(received[page]), int('W'));
        QCOMPARE(int(received[page + 258]), int('P'));
        QCOMPARE(int(received[page + 259]), 0);
        boxes_.Boxes.clear();
    }

    // Puts a named pipe where the profile should be. The window has to say so when it is built,
    // but the port is reported only once a job asks for it, and then a single time.
    void theProfileIsNamedAtStartAndThePortAtTheFirstDeviceJob()
    {
        window_.reset();
        std::string profilePath;
        // The callback has to run before the port object reads its profile, so that the pipe is
        // what it finds there.
        fixture_ = std::make_unique<test::PortFixture>(
            std::vector<std::string>{}, "", [&profilePath](test::PortFixture& fixture, const std::string& path) {
                profilePath = path;
                // An ordinary open for reading would wait on a pipe that nobody writes to, so a
                // program that did not look at the kind of file first would hang here.
                QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
                fixture.Devices.Refuse = true; // the defaults' COM1 is never tried
            });
        window_ = std::make_unique<CTavlikDlg>(fixture_->Port.get());
        window_->SetBoxRunner(boxes_.Runner());
        const std::string notRead = "Profile " + profilePath + " not read: a named pipe, not a file\r\n";
        QCOMPARE(window_->LogText(), notRead); // the port only once a job needs it

        // The first job that needs the device brings out the second message, then fails with its
        // own text.
        window_->RunCommand(IDC_LINK_TEST);
        const std::string log = window_->LogText();
        // No port in its place: nothing is opened, and the line says which setting failed.
        const std::string said = "Port not opened: profile " + profilePath + " not read: a named pipe, not a file\r\n";
        QCOMPARE(log, notRead + said + "ErrorExchange\r\n");
        QVERIFY(fixture_->Devices.Opened.empty());
        // Once: the next job says only its own text.
        window_->RunCommand(IDC_LINK_TEST);
        // The earlier log and one line more: the explanation is not repeated for a second failing
        // job.
        QCOMPARE(window_->LogText(), log + "ErrorExchange\r\n");
        boxes_.Boxes.clear();
    }

    void theLogNamesTheFastTimingOnly()
    {
        // The timing in force at the start is not mentioned, so the log holds the versions alone.
        window_->RunCommand(IDC_LINK_TEST);
        QCOMPARE(window_->LogText(), std::string("Boot:1.2 Prog:3.4\r\n"));
        window_->MenuCommand(ID_MENU_FAST_LINK)->trigger();
        window_->RunCommand(IDC_LINK_TEST);
        // Clearing also brings the timing line back: the next job writes it again, so a cleared
        // log still says how its jobs ran.
        window_->RunCommand(IDC_CLEAR_LOG);
        QCOMPARE(window_->LogText(), std::string());
        window_->RunCommand(IDC_LINK_TEST);
        QCOMPARE(window_->LogText(), std::string("Link timing: fast\r\nBoot:1.2 Prog:3.4\r\n"));
        boxes_.Boxes.clear();
    }

    void menuCommandsOpenTheirDialogs()
    {
        window_->MenuCommand(ID_MENU_ABOUT)->trigger();
        QVERIFY(subDialogCaptions_.isEmpty()); // "О программе" does nothing
        QVERIFY(boxes_.Boxes.empty());

        window_->MenuCommand(ID_MENU_SETCOM)->trigger();
        window_->MenuCommand(IDM_ABOUTBOX)->trigger();
        window_->RunCommand(0x1F); // any system command from 16 to 31 is the about box
        // Three titles for three commands, in order; the entry "О программе" has added none.
        QCOMPARE(subDialogCaptions_, QStringList({QString::fromUtf8("Установка параметров"), QStringLiteral("About Tavlik"),
                                                  QStringLiteral("About Tavlik")}));
        // 0x20 is 32, the first number past the range for the about box. No command answers to it,
        // which RunCommand reports by returning false.
        QVERIFY(!window_->RunCommand(0x20));
    }

    void aboutBox()
    {
        CAboutDlg about(window_.get());
        QCOMPARE(about.windowTitle(), QStringLiteral("About Tavlik"));
        auto* ok = qobject_cast<QPushButton*>(about.Control(1));
        QVERIFY(ok->isDefault());
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        // The version macro is a string literal joined to the one before it when the test is
        // compiled, so a new version needs no change here.
        QVERIFY(FindByText(about, QStringLiteral("QLabel"), QStringLiteral("Tavlik Version " TAVLIK_VERSION)) != nullptr);
        bool hasIcon = false;
        // One label with a picture is enough; it has no identifier by which to ask for it.
        for (QLabel* label : about.findChildren<QLabel*>())
            hasIcon = hasIcon || !label->pixmap().isNull();
        QVERIFY(hasIcon);
        DialogUnits units(about.font());
        QCOMPARE(about.size(), units.Size(235, 55));
        QCOMPARE(ok->geometry(), units.Rect(178, 7, 50, 14));
        about.show();
        ok->click();
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    // Each row names a button and what it leaves behind: the start of the log, the title of a file
    // dialog, or neither where the column is empty.
    void everyButtonRunsItsHandler_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("log");    // what the job appended first
        QTest::addColumn<QString>("dialog"); // the file dialog it asked for
        QTest::newRow("1001 program file") << 1001 << "" << QString::fromUtf8("Открыть файл программы");
        QTest::newRow("1002 EEPROM file") << 1002 << "" << QString::fromUtf8("Открыть файл ПЗУ");
        QTest::newRow("1005 link test") << 1005 << "Boot:1.2 Prog:3.4\r\n" << "";
        QTest::newRow("1006 read version") << 1006 << "Boot:1.2 Prog:3.4\r\n" << "";
        QTest::newRow("1007 write program") << 1007 << "WriteProgramOK\r\n" << "";
        // The row stops before the number, so only the text up to the count of differences is
        // compared.
        QTest::newRow("1008 verify program") << 1008 << QString::fromUtf8("Ошибка. Число расхождений=") << "";
        QTest::newRow("1009 write EEPROM") << 1009 << "WriteEeprom OK\r\n" << "";
        QTest::newRow("1010 verify EEPROM") << 1010 << QString::fromUtf8("Ошибка. Число расхождений=1\r\n") << "";
        QTest::newRow("1013 buffer test") << 1013 << "TestWrBuff OK\r\n" << "";
        QTest::newRow("1014 flash test") << 1014 << "TestWrFlash OK\r\n" << "";
        QTest::newRow("1015 EEPROM test") << 1015 << "TestWrEep OK\r\n" << "";
        QTest::newRow("1016 start") << 1016 << "TestStart OK\r\n" << "";
        QTest::newRow("1017 fuse bytes") << 1017 << "ReadBlbBits OK\r\n" << "";
        QTest::newRow("1018 lock bits") << 1018 << "WriteBlbBits OK\r\n" << "";
        QTest::newRow("1023 read EEPROM") << 1023 << "" << QString::fromUtf8("Запись ПЗУ в файл");
        QTest::newRow("1025 read program") << 1025 << "" << QString::fromUtf8("Запись программы в файл");
    }
    void everyButtonRunsItsHandler()
    {
        QFETCH(int, id);
        QFETCH(QString, log);
        QFETCH(QString, dialog);
        auto* button = qobject_cast<QAbstractButton*>(window_->Control(id));
        window_->EnableItem(id, true); // some are disabled for the whole run; their click is bound all the same
        tavlik::test::PutIdleApplication(fixture_->Devices.LastDevice->Memory()); // for start to start
        button->click();
        // Compares the beginning only. An empty column matches any log, so the rows with a file
        // dialog are judged by the title below.
        QVERIFY2(QString::fromStdString(window_->LogText()).startsWith(log), window_->LogText().c_str());
        QVERIFY(log.isEmpty() || !window_->LogText().empty());
        // The whole list is compared, so a job that opened a dialog where the row names none, or a
        // second one, fails.
        QCOMPARE(dialogTitles_, dialog.isEmpty() ? QStringList() : QStringList({dialog}));
        // The job has to be over here even when its file dialog was declined.
        QVERIFY(!window_->JobRunning());
    }

    void disabledControlsStayDisabledAndHandlersRemainReachable()
    {
        for (int id : {1013, 1014, 1015, 1018, 1025, 1019, 1020, 1021, 1022}) {
            QWidget* control = window_->Control(id);
            // A click on a disabled widget does not press it, and the empty log further down shows
            // that no job ran.
            QTest::mouseClick(control, Qt::LeftButton);
            QVERIFY(!control->isEnabled());
        }
        QVERIFY(window_->LogText().empty());
        // RunCommand does not ask whether the button is enabled. What makes it refuse is a running
        // job.
        QVERIFY(window_->RunCommand(IDC_TEST_EEPROM));
        QCOMPARE(window_->LogText(), std::string("TestWrEep OK\r\n"));
    }

    void fuseReadTicksTheLockBoxes()
    {
        // In a lock byte a programmed bit reads 0. 0xEF is 1110 1111, with only bit 4 clear, and
        // that bit is BLB11, so a single box is ticked.
        window_->RunCommand(IDC_READ_FUSES); // the virtual device's lock byte is 0xEF
        QVERIFY(!window_->IsItemChecked(IDC_BLB01));
        QVERIFY(!window_->IsItemChecked(IDC_BLB02));
        QVERIFY(window_->IsItemChecked(IDC_BLB11));
        QVERIFY(!window_->IsItemChecked(IDC_BLB12));
    }

    void theTickedLockBoxesAreWhatTheLockWriteProgramsAfterItsQuestion()
    {
        // A tick means that the bit is to be programmed.
        window_->CheckItem(IDC_BLB12, true);
        QVERIFY(window_->RunCommand(IDC_WRITE_LOCK)); // answered Yes
        QCOMPARE(boxes_.Texts().front(), QStringLiteral("Вы точно хотите записать биты блокировок?"));
        QCOMPARE(window_->LogText(), std::string("WriteBlbBits OK\r\n"));
        // 0xDF over the device's 0xEF: BLB11 was programmed already.
        window_->CheckItem(IDC_BLB12, false);
        // The box was unticked just before, so its tick can only come from the device. Programming
        // only clears bits: 0xEF and 0xDF together leave 0xCF, with bits 4 and 5 clear, hence
        // BLB11 and BLB12.
        window_->RunCommand(IDC_READ_FUSES);
        QVERIFY(!window_->IsItemChecked(IDC_BLB01));
        QVERIFY(!window_->IsItemChecked(IDC_BLB02));
        QVERIFY(window_->IsItemChecked(IDC_BLB11));
        QVERIFY(window_->IsItemChecked(IDC_BLB12));
    }

    // AppLock (BLB01, BLB02) stops the loader writing the application: a classic
    // loader refuses it, and the job says why; Link 2's framed request programs it.
    void theApplicationLockGoesOnlyThroughLink2sFramedRequest()
    {
        window_->CheckItem(IDC_BLB01, true);
        QVERIFY(window_->RunCommand(IDC_WRITE_LOCK));
        const std::string refused = "Error WriteBlbBits End Status=-(45)\nThe loader programs BLB01 and BLB02 "
                                    "(AppLock) only through Link 2's framed lock request";
        // Searching backwards from position 0 can match only at the very beginning, so this asks
        // whether the log starts with the refusal.
        QVERIFY2(window_->LogText().rfind(refused, 0) == 0, window_->LogText().c_str());
        window_->RunCommand(IDC_CLEAR_LOG);
        // Read back from the device, because the tick set above would still be there whether or
        // not anything had been programmed.
        window_->RunCommand(IDC_READ_FUSES);
        QVERIFY(!window_->IsItemChecked(IDC_BLB01)); // nothing was programmed

        // A board that answers Link 2, on a port opened again: the host asks anew only
        // after an open or a reset, not at each job.
        fixture_->Port->Close();
        QVERIFY(fixture_->Port->Open(0));
        // Set after the port is opened and before the next job, so that the board already answers
        // when the host asks.
        fixture_->Devices.LastDevice->OfferLink2(true);
        window_->CheckItem(IDC_BLB01, true);
        window_->RunCommand(IDC_CLEAR_LOG);
        QVERIFY(window_->RunCommand(IDC_WRITE_LOCK));
        QVERIFY2(window_->LogText().find("WriteBlbBits OK\r\n") != std::string::npos, window_->LogText().c_str());
        // Unticked before the read, so that the tick found afterwards is the device's answer and
        // not the one set above.
        window_->CheckItem(IDC_BLB01, false);
        window_->RunCommand(IDC_READ_FUSES);
        QVERIFY(window_->IsItemChecked(IDC_BLB01));
        fixture_->Devices.LastDevice->OfferLink2(false);
    }

    // The chosen name is a link to another file. Saving has to put a new file in the link's place;
    // writing through the link would destroy the file it leads to.
    void theSaveDialogsQuestionLetsTheSaveReplaceALinkButNotWriteThroughIt()
    {
        QTemporaryDir directory;
        const QString victim = directory.filePath(QStringLiteral("victim"));
        const QString chosen = directory.filePath(QStringLiteral("eeprom.hex"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("victim");
        }
        QVERIFY(QFile::link(victim, chosen));
        // The dialog has asked about the existing name, and the user said yes.
        window_->SetFileDialogRunner([&](QFileDialog& dialog) {
            dialog.selectFile(chosen);
            return true;
        });
        QVERIFY(window_->RunCommand(IDC_READ_EEPROM));
        QCOMPARE(window_->LogText(), "Saved to " + chosen.toStdString() + "\r\n");
        QFile target(victim);
        QVERIFY(target.open(QIODevice::ReadOnly));
        // The file behind the link still has its old content.
        QCOMPARE(target.readAll(), QByteArray("victim"));
        // The name now belongs to a file of its own.
        QVERIFY(!QFileInfo(chosen).isSymLink());
        QFile saved(chosen);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved text opens with a segment address record for segment 0. Its bytes 02, 00, 00,
        // 02, 00, 00 add up to 04, so the checksum is FC.
        QVERIFY(saved.readAll().startsWith(":020000020000FC\n"));
    }

    void clearLogButton()
    {
        window_->AppendLog("x\r\n");
        QTest::mouseClick(window_->Control(IDC_CLEAR_LOG), Qt::LeftButton);
        QCOMPARE(window_->LogText(), std::string());
        // The log text and the panel are two separate copies, and the button has to empty both.
        QCOMPARE(Panel()->toPlainText(), QString());
    }

    void successfulStartEndsTheWindow()
    {
        window_->show();
        // Without an application in the device's memory the start would not succeed, and the
        // window would stay open.
        tavlik::test::PutIdleApplication(fixture_->Devices.LastDevice->Memory());
        window_->RunCommand(IDC_START);
        QVERIFY(fixture_->Devices.LastDevice->Started());
        QVERIFY(!window_->isVisible());
        // A successful start ends the window with the same result as the Exit button.
        QCOMPARE(window_->result(), int(QDialog::Accepted));
    }

    void exitCopiesThePanelIntoTheLog()
    {
        window_->show();
        window_->AppendLog("a\r\n");
        // insertPlainText inserts at the cursor, so the cursor is moved behind the logged line
        // first.
        Panel()->moveCursor(QTextCursor::End);
        Panel()->insertPlainText(QStringLiteral("typed"));
        QTest::mouseClick(window_->Control(IDC_EXIT), Qt::LeftButton);
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->result(), int(QDialog::Accepted));
        // The panel's editor returns its lines with a plain line feed, while the log ends them
        // with a carriage return and a line feed. The copy has to put the pair back.
        QCOMPARE(window_->LogText(), std::string("a\r\ntyped"));
    }

    void enterInThePanelPressesExit()
    {
        window_->show();
        Panel()->setFocus();
        QTest::keyClicks(Panel(), QStringLiteral("note"));
        // In an ordinary editor this key would start a new line. Here it goes to the default
        // button, and the copied text below has no line break.
        QTest::keyClick(Panel(), Qt::Key_Return);
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->result(), int(QDialog::Accepted));
        QCOMPARE(window_->LogText(), std::string("note"));
    }

    void escapeCancelsWithoutCopying()
    {
        window_->show();
        Panel()->insertPlainText(QStringLiteral("typed"));
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->result(), int(QDialog::Rejected));
        // The typed text stays in the panel and is dropped with it; only the way out through Exit
        // copies it.
        QCOMPARE(window_->LogText(), std::string());
    }

    void controlsAreDisabledDuringAJobAndRestoredAfter()
    {
        // Enabled by hand because it is off at the start; otherwise its being switched off at the
        // job's end could not be told from its old state.
        window_->EnableItem(IDC_WRITE_PROGRAM, true);
        const std::map<QString, bool> before = CommandStates();
        bool ranInside = false;
        // RunAsJob runs the function before it returns and answers whether it ran it. A failed
        // check inside leaves only the function, but the failure still counts for the test.
        QVERIFY(window_->RunAsJob([&] {
            ranInside = true;
            for (const auto& [name, enabled] : CommandStates())
                QVERIFY2(!enabled, qPrintable(name));
            // The path field and the log panel stay usable during a job; only what could start
            // another command is locked.
            QVERIFY(window_->Control(IDC_PROGRAM_PATH)->isEnabled());
            QVERIFY(Panel()->isEnabled());
            // Commands are refused even when called past their disabled buttons, and so is a job
            // within the job.
            QVERIFY(!window_->RunCommand(IDC_LINK_TEST));
            QVERIFY(!window_->RunCommand(ID_MENU_SETCOM));
            QVERIFY(!window_->RunAsJob([] {}));
            // What a loader enables or disables meanwhile counts from the job's end.
            window_->EnableItem(IDC_WRITE_EEPROM, true);
            window_->EnableItem(IDC_WRITE_PROGRAM, false);
            // The request is kept and not carried out yet, so the button is still disabled inside
            // the job.
            QVERIFY(!window_->Control(IDC_WRITE_EEPROM)->isEnabled());
        }));
        QVERIFY(ranInside);
        // Apart from the two buttons changed inside the job, 1009 now on and 1007 now off, every
        // state has to be as it was before.
        std::map<QString, bool> expected = before;
        expected[QStringLiteral("1009")] = true;
        expected[QStringLiteral("1007")] = false;
        QCOMPARE(CommandStates(), expected);
        QVERIFY(window_->LogText().empty()); // the refused link test never ran
        QVERIFY(subDialogCaptions_.isEmpty());
    }

    void focusComesBackToTheButtonAfterAJob()
    {
        window_->show();
        // A widget holds the keyboard focus only in an active window, so the test waits for that.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QWidget* linkTest = window_->Control(IDC_LINK_TEST);
        linkTest->setFocus();
        // Space presses the focused button. The job then disables it, which takes its focus away,
        // so the window has to give it back at the end.
        QTest::keyClick(linkTest, Qt::Key_Space);
        QCOMPARE(window_->LogText(), std::string("Boot:1.2 Prog:3.4\r\n"));
        QCOMPARE(window_->focusWidget(), linkTest);

        // Where the user puts the focus during a job, it stays.
        window_->RunAsJob([&] { Panel()->setFocus(); });
        QCOMPARE(window_->focusWidget(), Panel());
    }

    // A result of -1 means that the attempt has no effect and the window stays open after the job.
    void closingDuringAJobWaitsForItsEnd_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("close box") << 0 << int(QDialog::Rejected);
        QTest::newRow("Esc") << 1 << -1; // keys go to the focused control only: nothing
        QTest::newRow("Enter in the panel") << 2 << -1; // button 1 is disabled: nothing
        QTest::newRow("end as Exit does") << 3 << int(QDialog::Accepted);
    }
    void closingDuringAJobWaitsForItsEnd()
    {
        QFETCH(int, how);
        QFETCH(int, result);
        window_->show();
        window_->RunAsJob([&] {
            switch (how) {
            case 0: window_->close(); break;
            case 1: QTest::keyClick(window_.get(), Qt::Key_Escape); break;
            case 2: QTest::keyClick(Panel(), Qt::Key_Return); break;
            default: window_->EndWindow(); break;
            }
            // Lets anything the attempt has posted be delivered while the job still runs; the
            // window has to be there even after that.
            QApplication::processEvents();
            QVERIFY(window_->isVisible());
        });
        // A close asked for during the job takes effect once the job is over: in the rows of the
        // close box and of EndWindow the window is gone, in the two key rows it is not.
        QCOMPARE(window_->isVisible(), result == -1);
        if (result != -1)
            QCOMPARE(window_->result(), result);
    }

    void clicksDuringARealJobAreRefused()
    {
        window_->EnableItem(IDC_WRITE_PROGRAM, true);
        window_->show();
        // Both flags start at the value that fails, so the test cannot pass if the timer never
        // fires.
        bool enabledInside = true;
        bool refused = false;
        // Runs from the job's event pump, between two pages.
        QTimer::singleShot(0, window_.get(), [&] {
            // The timer is due at once, but nothing processes events before the write starts, so
            // this first runs when the job does.
            enabledInside = window_->Control(IDC_LINK_TEST)->isEnabled();
            refused = !window_->RunCommand(IDC_LINK_TEST);
            // Only asks for the close: the write runs to its end, as the log and the full bar
            // below show, and then the window goes.
            window_->close();
        });
        QVERIFY(window_->RunCommand(IDC_WRITE_PROGRAM));
        QVERIFY(!enabledInside);
        QVERIFY(refused);
        // The refused link test has left no text behind.
        QCOMPARE(window_->LogText(), std::string("WriteProgramOK\r\n"));
        QCOMPARE(qobject_cast<QLabel*>(window_->Control(IDC_PERCENT))->text(), QStringLiteral("100.0%"));
        QCOMPARE(qobject_cast<QProgressBar*>(window_->Control(IDC_PROGRESS))->value(), 247);
        QVERIFY(!window_->isVisible());
        // The close box counts as a cancel even though the job it waited for succeeded.
        QCOMPARE(window_->result(), int(QDialog::Rejected));
    }

    void linkReportsShowAsWarningBoxes()
    {
        // The device will send three bytes more than its reply, which the link can only find when
        // it next clears its input.
        fixture_->Devices.LastDevice->Faults().StrayBytesAfterReply = 3;
        window_->RunCommand(IDC_LINK_TEST);
        // Only the job's own box so far: the stray bytes have not been noticed yet.
        QCOMPARE(boxes_.Boxes.size(), std::size_t(1));
        QCOMPARE(boxes_.Boxes.front().Icon, QMessageBox::Information); // the versions
        // Called directly, without a job. The link's report has to reach the same box runner as
        // the window's own messages.
        window_->Link().PurgeInput("x"); // finds the stray bytes the device sent after its reply
        QCOMPARE(boxes_.Boxes.size(), std::size_t(2));
        QCOMPARE(boxes_.Boxes.back().Title, QStringLiteral("tavlik"));
        QCOMPARE(boxes_.Boxes.back().Icon, QMessageBox::Warning);
    }
};

// Supplies main and the application object the window needs. The .moc file follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
