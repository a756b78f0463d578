// The port settings dialog: its controls, the opening from the port listing, the
// checks of its data exchange in their order, selection changes, OK, Close ComPort
// and Cancel.

#include "UiTestSupport.h"
#include "ui/CSetComDlg.h"
#include "ui/DialogUnits.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace tavlik;

namespace {

// One row of the expected layout. An Id of -1 marks a control without an id of its own, which is
// found by its text instead; a null Text means that no text is compared. Position and size are in
// dialog units and become pixels through DialogUnits.
struct ExpectedControl {
    int Id;
    const char* Kind;
    const char* Text;
    int X, Y, Width, Height;
};

// The order matters: the rows with a positive id, read from top to bottom, are also the expected
// tab order, so it runs 1, 2, 1000, 1001 and on to 1013. Moving a row changes what
// controlsFollowTheTemplate demands.
const ExpectedControl kExpected[] = {
    {1, "QPushButton", "OK", 90, 100, 50, 14},
    {2, "QPushButton", "Cancel", 90, 120, 50, 14},
    {1000, "QLineEdit", nullptr, 15, 15, 25, 15},
    {1001, "QCheckBox", "Enable Messages", 15, 55, 72, 10},
    {1002, "QPushButton", "GetDefaultSettings", 5, 100, 75, 14},
    {1003, "QPushButton", "SetAsDefault", 5, 120, 75, 14},
    {-1, "QLabel", "ComPortNumber (1...)", 45, 15, 75, 15},
    {1004, "QPushButton", "Close ComPort", 15, 75, 75, 14},
    {-1, "tavlik::DialogGroupBox", "ComPort Settings", 5, 5, 150, 90},
    {1005, "QLineEdit", nullptr, 15, 35, 25, 15},
    {-1, "QLabel", "BaudRate (2400..115200)", 45, 35, 95, 15},
    {1013, "QListWidget", nullptr, 175, 10, 50, 80},
};

// Has no PortName, so the port is named after its number: 3 gives COM3, the name the tests find in
// the port object after the start.
const char* kComThree = "[RS-232]\nComPortNumber=3\nBaudRate=9600\nEnbMsg=1\n";

} // namespace

// Each test calls Open with its own port listing, drives the real controls, and then compares
// three things: the dialog, the boxes recorded in place of shown ones, and the port object with
// its fake devices.
class SettingsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PortFixture> fixture_;
    // Declared after fixture_ so that it is destroyed before it: the dialog holds a plain pointer
    // to the fixture's port.
    std::unique_ptr<CSetComDlg> dialog_;
    test::BoxRecorder boxes_;

    // Starts a fresh fixture and dialog; a test may rely on nothing left from an earlier call. The
    // listing gives the ports offered, the profile the settings the port object starts with.
    void Open(std::vector<std::string> ports, const std::string& profile = kComThree)
    {
        // The old dialog must go before the fixture is replaced, since its port pointer would
        // otherwise dangle.
        dialog_.reset();
        fixture_ = std::make_unique<test::PortFixture>(std::move(ports), profile);
        // Emptied before its runner is handed to the new dialog, so boxes of an earlier data row
        // are not counted again.
        boxes_ = test::BoxRecorder();
        dialog_ = std::make_unique<CSetComDlg>(fixture_->Port.get(), nullptr, boxes_.Runner());
        dialog_->show();
        // Lets the pending show and layout events run before a test looks at focus, geometry or
        // visibility.
        QApplication::processEvents();
    }
    // Gives null for an id that is not a line edit, so callers pass 1000 for the port number or
    // 1005 for the baud rate.
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(dialog_->Control(id)); }
    QCheckBox* Messages() const { return qobject_cast<QCheckBox*>(dialog_->Control(1001)); }
    // Sends a real mouse press and release, so the click takes the same path as a user's and runs
    // the handlers before it returns.
    void Click(int id) { QTest::mouseClick(dialog_->Control(id), Qt::LeftButton); }
    // Where the box draws its cursor, after what scrolling its last painting did.
    static QRect CursorRect(QLineEdit& box)
    {
        box.grab();
        return box.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    }

private slots:
    // The same word is expected as the title of the recorded box in checksRunInOrder.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    // Runs after each data row too. The dialog goes first, as in Open, because it points into the
    // fixture.
    void cleanup()
    {
        dialog_.reset();
        fixture_.reset();
    }

    // Compares every row of kExpected with the live dialog, then the focus and the tab order.
    // Pixel values are computed from the dialog's own font, so the test does not depend on which
    // font the machine has.
    void controlsFollowTheTemplate()
    {
        Open({"COM1"});
        QCOMPARE(dialog_->windowTitle(), QString::fromUtf8("Установка параметров"));
        DialogUnits units(dialog_->font());
        QCOMPARE(dialog_->size(), units.Size(257, 151));
        QList<QWidget*> tabStops;
        for (const ExpectedControl& row : kExpected) {
            QWidget* control = nullptr;
            if (row.Id > 0) {
                control = dialog_->Control(row.Id);
                QCOMPARE(control->objectName(), QString::number(row.Id));
                tabStops << control;
            } else {
                // A control without an id can be a label or a group box, and each keeps its text
                // under a different property, so both are tried. No match leaves the pointer null
                // for the check below to report.
                for (QWidget* child : dialog_->findChildren<QWidget*>()) {
                    auto* label = qobject_cast<QLabel*>(child);
                    auto* group = qobject_cast<QGroupBox*>(child);
                    if ((label && label->text() == QLatin1String(row.Text)) || (group && group->title() == QLatin1String(row.Text)))
                        control = child;
                }
            }
            QVERIFY2(control != nullptr, row.Text);
            QCOMPARE(QString::fromLatin1(control->metaObject()->className()), QString::fromLatin1(row.Kind));
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                QCOMPARE(button->text(), QString::fromLatin1(row.Text));
            const QRect place = units.Rect(row.X, row.Y, row.Width, row.Height);
            if (qobject_cast<QLineEdit*>(control) != nullptr || qobject_cast<QLabel*>(control) != nullptr) {
                // A number box may be wider than drawn, to show its values whole, and
                // the label beside it moves along.
                QCOMPARE(control->y(), place.y());
                QCOMPARE(control->height(), place.height());
                QVERIFY(control->x() >= place.x());
                QVERIFY(control->width() >= place.width());
                // At least one of the two must be as drawn: a widened number box keeps its left
                // edge, and a label pushed aside keeps its width. A control both moved and widened
                // fails.
                QVERIFY(control->x() == place.x() || control->width() == place.width());
            } else {
                QCOMPARE(control->geometry(), place);
            }
        }
        // Growing a box or moving a label could push it over a group's frame, which the
        // per-control checks above would not notice.
        const QStringList crossing = test::ControlsCrossingGroupFrames(*dialog_);
        QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(u',')));
        QVERIFY(qobject_cast<QPushButton*>(dialog_->Control(1))->isDefault());
        QCOMPARE(dialog_->focusWidget(), dialog_->Control(1));
        // Follows the focus chain from each stop to the next listed one. The last stop has no
        // successor to compare, hence the i + 1 bound.
        for (int i = 0; i + 1 < tabStops.size(); ++i) {
            QWidget* next = tabStops[i]->nextInFocusChain();
            // Widgets outside the table, such as inner parts of the list, also sit in the chain
            // and are skipped. The chain is circular and contains the stops, so the loop ends.
            while (!tabStops.contains(next))
                next = next->nextInFocusChain();
            QCOMPARE(next, tabStops[i + 1]);
        }
    }

    // The number box follows the first entry, not the port in use: COM1 gives 1 although the port
    // object holds 3. The baud rate and the messages box do come from the port object.
    void opensWithTheFirstListedPort()
    {
        Open({"COM1", "COM3"}); // the port object is on COM3
        QCOMPARE(dialog_->PortList->count(), 3);
        QCOMPARE(dialog_->PortList->item(0)->text(), QStringLiteral("COM1"));
        QCOMPARE(dialog_->PortList->item(1)->text(), QStringLiteral("COM3"));
        QCOMPARE(dialog_->PortList->item(2)->text(), QStringLiteral("virtual"));
        QCOMPARE(dialog_->PortList->currentRow(), 0);
        QCOMPARE(Edit(1000)->text(), QStringLiteral("1"));
        QCOMPARE(Edit(1005)->text(), QStringLiteral("9600"));
        QVERIFY(Messages()->isChecked());
        QVERIFY(boxes_.Boxes.empty());
    }

    void opensWithoutPorts()
    {
        // With an empty listing a placeholder takes the first row, and the built-in device still
        // follows it.
        Open({});
        QCOMPARE(dialog_->PortList->count(), 2);
        QCOMPARE(dialog_->PortList->item(0)->text(), QString::fromUtf8("Нет СОМ портов"));
        QCOMPARE(dialog_->PortList->item(1)->text(), QStringLiteral("virtual"));
        // This is -1 seen as an unsigned 32-bit number. It lies outside 0 to 32, so OK is refused
        // below until a valid number is entered.
        QCOMPARE(Edit(1000)->text(), QStringLiteral("4294967295"));
        Click(1);
        QCOMPARE(boxes_.Texts(), QStringList({QStringLiteral("Please enter an integer between 0 and 32.")}));
        QVERIFY(dialog_->isVisible());
    }

    // A long path must be neither shortened in the item's text nor elided when drawn. The number 0
    // comes from the first entry, /dev/ttyUSB0, not from sim0.
    void longNamesAreListedWhole()
    {
        const std::string simulator = "/run/user/1000/tavlik/sim0";
        Open({"/dev/ttyUSB0", simulator});
        QCOMPARE(dialog_->PortList->item(1)->text(), QString::fromStdString(simulator));
        QCOMPARE(dialog_->PortList->textElideMode(), Qt::ElideNone);
        QCOMPARE(Edit(1000)->text(), QStringLiteral("0"));
    }

    // Each range is tried at both ends and, where a limit is crossed, one step beyond: 32 passes
    // and 33 fails, 2400 passes and 2399 fails. Rows that are accepted leave failingBox at 0, as
    // no box is looked up for them.
    void checksRunInOrder_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<int>("failingBox");
        const QString portRange = QStringLiteral("Please enter an integer between 0 and 32.");
        const QString baudRange = QStringLiteral("Please enter an integer between 2400 and 115200.");
        QTest::newRow("port 0") << "0" << "9600" << "" << 0;
        QTest::newRow("port 32") << "32" << "9600" << "" << 0;
        QTest::newRow("port 33") << "33" << "9600" << portRange << 1000;
        QTest::newRow("empty port") << "" << "9600" << "Please enter a positive integer." << 1000;
        QTest::newRow("negative port") << "-1" << "9600" << "Please enter a positive integer." << 1000;
        QTest::newRow("port with blanks") << " 7\t" << "9600" << "" << 0;
        // Both boxes are wrong here, yet one message is expected: the port is checked first and
        // its failure ends the exchange.
        QTest::newRow("invalid port hides a bad rate") << "33" << "" << portRange << 1000;
        QTest::newRow("baud 2400") << "1" << "2400" << "" << 0;
        QTest::newRow("baud 115200") << "1" << "115200" << "" << 0;
        // Not a usual line speed, but accepted: what counts is lying between 2400 and 115200.
        QTest::newRow("baud 5000") << "1" << "5000" << "" << 0;
        QTest::newRow("baud 2399") << "1" << "2399" << baudRange << 1005;
        QTest::newRow("baud 115201") << "1" << "115201" << baudRange << 1005;
        QTest::newRow("empty baud") << "1" << "" << "Please enter an integer." << 1005;
        // The last two characters are the letter O, not zeros, so the text is not a number.
        QTest::newRow("baud with letters") << "1" << "96OO" << "Please enter an integer." << 1005;
    }
    void checksRunInOrder()
    {
        QFETCH(QString, port);
        QFETCH(QString, baud);
        QFETCH(QString, message);
        QFETCH(int, failingBox);
        Open({"COM1", "COM3"});
        // Setting the text from code gets round the keyboard's digit filter, so a value such as
        // "-1" or " 7\t" reaches the data exchange as written.
        Edit(1000)->setText(port);
        Edit(1005)->setText(baud);
        Click(1);
        if (message.isEmpty()) {
            QVERIFY(boxes_.Boxes.empty());
            QVERIFY(!dialog_->isVisible());
            QCOMPARE(dialog_->result(), int(QDialog::Accepted));
            return;
        }
        QCOMPARE(boxes_.Texts(), QStringList({message}));
        const test::RecordedBox& box = boxes_.Boxes.front();
        QCOMPARE(box.Title, QStringLiteral("tavlik"));
        QCOMPARE(box.Icon, QMessageBox::Warning);
        QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(dialog_->isVisible());
        // A refused value gets the focus and is selected whole, so typing replaces it. For the
        // empty rows both sides of the next comparison are empty strings.
        QCOMPARE(dialog_->focusWidget(), dialog_->Control(failingBox));
        QCOMPARE(Edit(failingBox)->selectedText(), Edit(failingBox)->text());
        // Nothing reached the port object.
        QCOMPARE(fixture_->Port->PortName, std::string("COM3"));
        // The single entry is the opening at the start; a reopening by OK would have added a
        // second.
        QCOMPARE(fixture_->Devices.Opened, std::vector<std::string>({"COM3"}));
    }

    // Shows that the exchange stops at the first failure: the port number is read before the
    // messages box and the baud rate, so 33 leaves those two members at their opening values of 1
    // and 9600. Once the number is valid, the same call takes over all three.
    void failedPortCheckLeavesTheRestUnread()
    {
        Open({"COM1"});
        Edit(1000)->setText(QStringLiteral("33"));
        Messages()->setChecked(false);
        Edit(1005)->setText(QStringLiteral("4800"));
        QVERIFY(!dialog_->DoDataExchange(true));
        QCOMPARE(dialog_->EnbMsg, 1);
        QCOMPARE(dialog_->BaudRate, 9600);

        Edit(1000)->setText(QStringLiteral("2"));
        QVERIFY(dialog_->DoDataExchange(true));
        QCOMPARE(dialog_->ComPortNumber, 2u);
        QCOMPARE(dialog_->EnbMsg, 0);
        QCOMPARE(dialog_->BaudRate, 4800);
    }

    // Row 0 is already current after opening, and choosing it again would signal no change, so the
    // table starts at row 1. A ttyS device counts from zero and gives one more than its digit, so
    // ttyS2 gives 3, while ttyUSB3 keeps its own 3.
    void selectionSetsTheEntrysNumber_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("number");
        QTest::newRow("COM3") << 1 << "3";
        QTest::newRow("COM12") << 2 << "12";
        QTest::newRow("/dev/ttyUSB3") << 3 << "3";
        QTest::newRow("/dev/ttyS2 is COM3") << 4 << "3";
        QTest::newRow("without digits") << 5 << "0";
        QTest::newRow("the built-in device, listed last") << 6 << "0";
    }
    // The number must appear from the selection alone, without OK being pressed. The port in the
    // box is valid beforehand, so no message is expected.
    void selectionSetsTheEntrysNumber()
    {
        QFETCH(int, row);
        QFETCH(QString, number);
        Open({"COM1", "COM3", "COM12", "/dev/ttyUSB3", "/dev/ttyS2", "/dev/serial/by-id/usb-x"});
        dialog_->PortList->setCurrentRow(row);
        QCOMPARE(Edit(1000)->text(), number);
        QVERIFY(boxes_.Boxes.empty());
    }

    // The limits are those the data exchange accepts, so they must follow any change of the ranges
    // in checksRunInOrder.
    void numberBoxesShowTheirWidestValidValueWhole_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("1000 port number") << 1000 << 0 << 32;
        QTest::newRow("1005 baud rate") << 1005 << 2400 << 115200;
    }
    // Finds the widest text by measuring every valid value, since in a proportional font the
    // largest number need not be the widest. It then measures how far apart the cursor stands at
    // both ends of that text.
    void numberBoxesShowTheirWidestValidValueWhole()
    {
        QFETCH(int, id);
        QFETCH(int, low);
        QFETCH(int, high);
        Open({"COM1"});
        QLineEdit* box = Edit(id);
        QCOMPARE(box->font(), dialog_->font());
        const QFontMetrics metrics(dialog_->font());
        QString widest;
        // Below any real width, so the first value is always taken and widest is never left empty.
        int widestAdvance = -1;
        for (int value = low; value <= high; ++value) {
            const QString text = QString::number(value);
            if (metrics.horizontalAdvance(text) > widestAdvance) {
                widest = text;
                widestAdvance = metrics.horizontalAdvance(text);
            }
        }
        box->setText(widest); // the cursor stands at the end
        // A box too narrow scrolls to keep the cursor visible, which draws the end further left.
        // The distance to the start, measured next, then comes out shorter than the text.
        const int end = CursorRect(*box).center().x();
        box->setCursorPosition(0);
        const int start = CursorRect(*box).center().x();
        // Not scrolled to show the end: the whole text lies between the two.
        QVERIFY2(end - start >= widestAdvance,
                 qPrintable(widest + QStringLiteral(" scrolled by %1 px").arg(widestAdvance - (end - start))));

        // The box still keeps clear of its label and inside its group's frame.
        for (QLabel* label : dialog_->findChildren<QLabel*>()) {
            // A label belongs to the box's row when both have the same top edge; labels of other
            // rows are skipped.
            if (label->y() == box->y())
                QVERIFY(!label->geometry().intersects(box->geometry()));
        }
        const QStringList crossing = test::ControlsCrossingGroupFrames(*dialog_);
        QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(u',')));
    }

    // A selection change first reads the boxes, and 99 fails that check with a message. The new
    // entry is applied all the same: COM3 sets the number to 3, and the boxes are refilled from
    // the members, which still hold 9600 because the exchange stopped before the baud rate.
    void selectionWithABadNumberReportsAndRestoresTheOthers()
    {
        Open({"COM1", "COM3"});
        Edit(1005)->setText(QStringLiteral("4800"));
        Edit(1000)->setText(QStringLiteral("99"));
        dialog_->PortList->setCurrentRow(1);
        QCOMPARE(boxes_.Texts(), QStringList({QStringLiteral("Please enter an integer between 0 and 32.")}));
        QCOMPARE(Edit(1000)->text(), QStringLiteral("3"));
        QCOMPARE(Edit(1005)->text(), QStringLiteral("9600")); // the change that was not taken over is lost
    }

    // Number and name are stored separately: 7 goes into ComPortNumber, while the selected entry
    // COM3 decides which device is opened.
    void okStoresAndReopensByTheEntrysName()
    {
        Open({"COM1", "COM3"});
        dialog_->PortList->setCurrentRow(1);
        Edit(1000)->setText(QStringLiteral("7")); // only stored, the entry decides the port
        Edit(1005)->setText(QStringLiteral("19200"));
        Click(1);
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        CRs232& port = *fixture_->Port;
        QCOMPARE(port.ComPortNumber, 7);
        QCOMPARE(port.PortName, std::string("COM3"));
        QCOMPARE(port.BaudRate, 19200);
        QCOMPARE(port.EnbMsg, 1);
        // The first opening is the fixture's at the start, the second is the one made by OK.
        QCOMPARE(fixture_->Devices.Opened, std::vector<std::string>({"COM3", "COM3"}));
        QVERIFY(port.IsOpen());
        // Messages on: the port object shows its report of the reopening.
        QCOMPARE(fixture_->StatusReports.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(fixture_->StatusReports.front()).endsWith(QStringLiteral("Success Init RS232")));
    }

    // The profile names the built-in device, yet the dialog opens on COM1, so it has to be picked
    // again. It stands in row 1, after the one listed port, and its number is 0.
    void theBuiltInDeviceCanBeChosenAgain()
    {
        Open({"COM1"}, "[RS-232]\nComPortNumber=0\nPortName=virtual\nEnbMsg=0\n");
        CRs232& port = *fixture_->Port;
        QCOMPARE(port.PortName, std::string("virtual")); // opened at start, the number being its own
        dialog_->PortList->setCurrentRow(1);
        QCOMPARE(Edit(1000)->text(), QStringLiteral("0"));
        Click(1);
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QCOMPARE(port.PortName, std::string("virtual"));
        QCOMPARE(port.ComPortNumber, 0);
        QVERIFY(port.IsOpen());
    }

    // A port named in the profile but missing from the listing is appended after the built-in
    // device, here as row 2. Without that entry, OK could not return to it.
    void theProfilesRemotePortCanBeChosenAgain()
    {
        const std::string remote = "rfc2217://board-3.lab:4000";
        Open({"COM1"}, "[RS-232]\nComPortNumber=0\nPortName=" + remote + "\nEnbMsg=0\n");
        CRs232& port = *fixture_->Port;
        QCOMPARE(fixture_->Devices.Opened.front(), remote); // the profile's port, opened at start
        QCOMPARE(dialog_->PortList->count(), 3);
        QCOMPARE(dialog_->PortList->item(1)->text(), QStringLiteral("virtual"));
        QCOMPARE(dialog_->PortList->item(2)->text(), QString::fromStdString(remote));
        // Being the port in use does not make the entry current; the first row is, as for listed
        // ports.
        QCOMPARE(dialog_->PortList->currentRow(), 0);
        dialog_->PortList->setCurrentRow(2);
        QCOMPARE(Edit(1000)->text(), QStringLiteral("0")); // its TCP port is no COM number
        Click(1);
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QCOMPARE(port.PortName, remote);
        QCOMPARE(fixture_->Devices.Opened.back(), remote);
    }

    // The port starts as COM3 and moves to the one listed device, whose trailing digit gives the
    // number 0. The new messages setting already applies to this reopening, so no report appears.
    void okWithMessagesOffReopensSilently()
    {
        Open({"/dev/ttyUSB0"});
        Messages()->setChecked(false);
        Click(1);
        QCOMPARE(fixture_->Port->EnbMsg, 0);
        QCOMPARE(fixture_->Port->PortName, std::string("/dev/ttyUSB0"));
        QCOMPARE(fixture_->Port->ComPortNumber, 0);
        QCOMPARE(fixture_->Devices.Opened.back(), std::string("/dev/ttyUSB0"));
        QVERIFY(fixture_->StatusReports.empty());
    }

    // The new settings are accepted even if the device fails to open; the dialog does not stay
    // open for another try.
    void okClosesEvenWhenThePortDoesNotReopen()
    {
        Open({"COM1"});
        // Set after Open, so the opening at the start still succeeds and just the one made by OK
        // is refused.
        fixture_->Devices.Refuse = true;
        Click(1);
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QVERIFY(!fixture_->Port->IsOpen());
        QCOMPARE(fixture_->StatusReports.size(), std::size_t(1)); // the port object's own report
    }

    // Close ComPort acts at once and Cancel does not undo it, whereas the edited rate is dropped:
    // the port object keeps 9600 and its name.
    void closePortThenCancelLeavesItClosed()
    {
        Open({"COM1", "COM3"});
        QVERIFY(fixture_->Port->IsOpen());
        Edit(1005)->setText(QStringLiteral("4800"));
        Click(1004);
        QVERIFY(!fixture_->Port->IsOpen());
        QVERIFY(dialog_->isVisible());
        Click(2);
        QCOMPARE(dialog_->result(), int(QDialog::Rejected));
        QVERIFY(!fixture_->Port->IsOpen());
        QCOMPARE(fixture_->Port->BaudRate, 9600);
        QCOMPARE(fixture_->Port->PortName, std::string("COM3"));
    }

    // Escape must act as Cancel does: the 5 in the box is discarded, the port object keeps 3, and
    // the port stays open.
    void escapeStoresNothing()
    {
        Open({"COM1"});
        Edit(1000)->setText(QStringLiteral("5"));
        QTest::keyClick(dialog_.get(), Qt::Key_Escape);
        QCOMPARE(dialog_->result(), int(QDialog::Rejected));
        QCOMPARE(fixture_->Port->ComPortNumber, 3);
        QVERIFY(fixture_->Port->IsOpen());
    }

    // Pins down that both buttons leave everything alone: the edited 4800 stays in its box, the
    // port object keeps 9600, and the device is not opened again.
    void defaultsButtonsDoNothing()
    {
        Open({"COM1"});
        Edit(1005)->setText(QStringLiteral("4800"));
        Click(1002);
        Click(1003);
        QVERIFY(dialog_->isVisible());
        QVERIFY(boxes_.Boxes.empty());
        QCOMPARE(Edit(1005)->text(), QStringLiteral("4800"));
        QCOMPARE(fixture_->Port->BaudRate, 9600);
        QCOMPARE(fixture_->Devices.Opened.size(), std::size_t(1));
    }

    // Of the seven characters typed, the letter, the sign, the blank and the dot are dropped,
    // which leaves 123. Backspace must still pass the filter, giving 12.
    void numberBoxesTakeOnlyDigitsFromTheKeyboard()
    {
        Open({"COM1"});
        for (int id : {1000, 1005}) {
            QLineEdit* box = Edit(id);
            box->clear();
            // Key events need the box to hold the focus, as it would for a user typing.
            box->setFocus();
            QTest::keyClicks(box, QStringLiteral("1a-2 3."));
            QCOMPARE(box->text(), QStringLiteral("123"));
            QTest::keyClick(box, Qt::Key_Backspace);
            QCOMPARE(box->text(), QStringLiteral("12"));
        }
    }
};

QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
