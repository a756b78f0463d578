/*
 * Lets the user pick a port, a baud rate and the message setting for a CRs232, and opens the
 * chosen port on OK. The constructor builds the controls and calls OnInitDialog, which fills the
 * list and picks a first row. ComPortNumber, EnbMsg and BaudRate are the working copies:
 * DoDataExchange moves them to and from the boxes, and OnSelectionChange puts the chosen row's
 * number among them. Only accept writes them back to the port, so Cancel leaves its settings as
 * they were.
 */
#include "ui/CSetComDlg.h"

#include "host/BoxFlags.h"
#include "rs232/CRs232.h"
#include "portnames/PortListing.h"
#include "portnames/PortNames.h"
#include "portnames/RemotePortName.h"
#include "portnames/UsbBoards.h"
#include "ui/AppIcon.h"
#include "ui/Captions.h"
#include "ui/DialogNumbers.h"
#include "ui/NumberBoxFit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace tavlik {

namespace {

constexpr const char* kContext = "CSetComDlg";

constexpr int IDC_PORT_NUMBER = 1000;
constexpr int IDC_ENABLE_MESSAGES = 1001;
constexpr int IDC_GET_DEFAULTS = 1002;
constexpr int IDC_SET_DEFAULTS = 1003;
constexpr int IDC_CLOSE_PORT = 1004;
constexpr int IDC_BAUD_RATE = 1005;
constexpr int IDC_PORT_LIST = 1013;

// The numbers are left, top, width and height in dialog units. The list ends at 175 + 50 = 225 of
// the dialog's 257 units with nothing to its right, which is what lets WidenListForEntries stretch
// it that way.
constexpr ControlTemplate kSettingsTemplate[] = {
    {1, ControlKind::DefaultButton, QT_TRANSLATE_NOOP("CSetComDlg", "OK"), 90, 100, 50, 14},
    {2, ControlKind::Button, QT_TRANSLATE_NOOP("CSetComDlg", "Cancel"), 90, 120, 50, 14},
    {IDC_PORT_NUMBER, ControlKind::NumberEdit, "", 15, 15, 25, 15},
    {IDC_ENABLE_MESSAGES, ControlKind::CheckBox, QT_TRANSLATE_NOOP("CSetComDlg", "Enable Messages"), 15, 55, 72, 10},
    {IDC_GET_DEFAULTS, ControlKind::Button, QT_TRANSLATE_NOOP("CSetComDlg", "GetDefaultSettings"), 5, 100, 75, 14},
    {IDC_SET_DEFAULTS, ControlKind::Button, QT_TRANSLATE_NOOP("CSetComDlg", "SetAsDefault"), 5, 120, 75, 14},
    {kNoControlId, ControlKind::LabelCentred, QT_TRANSLATE_NOOP("CSetComDlg", "ComPortNumber (1...)"), 45, 15, 75, 15},
    {IDC_CLOSE_PORT, ControlKind::Button, QT_TRANSLATE_NOOP("CSetComDlg", "Close ComPort"), 15, 75, 75, 14},
    {kNoControlId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("CSetComDlg", "ComPort Settings"), 5, 5, 150, 90},
    {IDC_BAUD_RATE, ControlKind::NumberEdit, "", 15, 35, 25, 15},
    {kNoControlId, ControlKind::LabelCentred, QT_TRANSLATE_NOOP("CSetComDlg", "BaudRate (2400..115200)"), 45, 35, 95, 15},
    {IDC_PORT_LIST, ControlKind::ListBox, "", 175, 10, 50, 80},
};

// Both the limit checked in DoDataExchange and, through its two digits, the width of the number
// box.
constexpr std::uint32_t kMaxPortNumber = 32;

int DecimalDigits(long long value)
{
    return int(std::to_string(value).size());
}

// What the system knows of an adapter: the board its USB ids name, its product and its
// serial number.
QString AdapterText(const PortDetails& port)
{
    // Parts that are empty are left out. If nothing is known the result is empty, and AddEntry
    // then shows the name alone as the tooltip.
    QStringList lines;
    if (const std::string board = UsbBoardText(port.VendorId, port.ProductId); !board.empty())
        lines << QString::fromStdString(board);
    if (!port.Product.empty())
        lines << QString::fromStdString(port.Product);
    if (!port.Serial.empty())
        lines << Translated(kContext, QT_TRANSLATE_NOOP("CSetComDlg", "Серийный номер: %1"))
                     .arg(QString::fromStdString(port.Serial));
    return lines.join(u'\n');
}

QString RangeMessage(long long low, long long high)
{
    // The numbered markers let a translation put the two limits in either order.
    return Translated(kContext, QT_TRANSLATE_NOOP("CSetComDlg", "Please enter an integer between %1 and %2."))
        .arg(low)
        .arg(high);
}

} // namespace

// port must not be null: the initialisers already read from it. EnbMsg and BaudRate start from its
// settings, while the number taken here is replaced in OnInitDialog.
CSetComDlg::CSetComDlg(CRs232* port, QWidget* parent, BoxRunner boxes, std::vector<std::string> remotePorts,
                       PortListOptions options)
    : QDialog(parent), Port(port), ComPortNumber(static_cast<std::uint32_t>(port->ComPortNumber)),
      EnbMsg(port->EnbMsg), BaudRate(port->BaudRate), boxes_(std::move(boxes)), remotePorts_(std::move(remotePorts)),
      options_(std::move(options))
{
    setWindowTitle(Translated(kContext, QT_TRANSLATE_NOOP("CSetComDlg", "Установка параметров")));
    setWindowIcon(AppIcon());
    setFont(DialogFont());
    // The units are taken from the dialog's font, so setFont has to come before this and before
    // the controls are placed.
    DialogUnits units(font());
    controls_ = BuildControls(*this, kSettingsTemplate, units, kContext);
    setFixedSize(units.Size(257, 151));
    FitNumberBox(*static_cast<QLineEdit*>(Control(IDC_PORT_NUMBER)), DecimalDigits(kMaxPortNumber));
    FitNumberBox(*static_cast<QLineEdit*>(Control(IDC_BAUD_RATE)), DecimalDigits(kMaxBaudRate));
    PortList = static_cast<QListWidget*>(Control(IDC_PORT_LIST));

    connect(static_cast<QPushButton*>(Control(1)), &QPushButton::clicked, this, &CSetComDlg::accept);
    connect(static_cast<QPushButton*>(Control(2)), &QPushButton::clicked, this, &QDialog::reject);
    connect(static_cast<QPushButton*>(Control(IDC_CLOSE_PORT)), &QPushButton::clicked, this,
            &CSetComDlg::OnClosePort);
    // "GetDefaultSettings" and "SetAsDefault" have no action.

    OnInitDialog();
    // Only the user's choices count as selection changes, not the one made above.
    connect(PortList, &QListWidget::currentRowChanged, this, &CSetComDlg::OnSelectionChange);
}

QWidget* CSetComDlg::Control(int id) const { return FindControl(controls_, id); }

// The shown text may be translated or carry a suffix in brackets, so the real port name is kept
// under Qt::UserRole, where EntryPortName reads it back. Code that needs the port must use that
// and not the text.
void CSetComDlg::AddEntry(const std::string& portName, const QString& name, const QString& details)
{
    QString shown = name;
    if (const auto found = options_.Loaders.find(portName); found != options_.Loaders.end())
        shown += QStringLiteral(" (%1)").arg(QString::fromStdString(found->second));
    // Given the list as parent, the item appends itself and belongs to the list.
    auto* entry = new QListWidgetItem(shown, PortList);
    entry->setData(Qt::UserRole, QString::fromStdString(portName));
    // The box is narrow: the whole name, and what tells two adapters or simulators apart.
    entry->setToolTip(details.isEmpty() ? shown : shown + u'\n' + details);
}

std::string CSetComDlg::EntryPortName(const QListWidgetItem& entry)
{
    return entry.data(Qt::UserRole).toString().toStdString();
}

void CSetComDlg::OnInitDialog()
{
    int count = Port->EnumSerialPorts(PortNames);
    std::uint32_t number;
    if (count == 0) {
        // Chosen, it names a port as it stands in the Russian list, whatever the language.
        AddEntry(kNoPortsEntry, Translated(kContext, kNoPortsEntry), QString());
        number = static_cast<std::uint32_t>(-1); // shown as 4294967295; the range check refuses it
    } else {
        // Descriptions are optional extras: without a lister, or for a name it does not describe,
        // the port is still listed, just without details.
        std::vector<PortDetails> details;
        if (PortLister* lister = Port->Environment().Ports)
            details = lister->Describe();
        for (const std::string& name : PortNames) {
            const auto described = std::find_if(details.begin(), details.end(),
                                                [&](const PortDetails& port) { return port.Name == name; });
            AddEntry(name, QString::fromStdString(name),
                     described != details.end() ? AdapterText(*described) : QString());
        }
        number = PortNumberOfName(PortNames.front());
    }
    // Last, so that the listed ports keep their places: a profile that names the
    // built-in device can be reached again from here.
    AddEntry(kVirtualPortName, QString::fromUtf8(kVirtualPortName),
             Translated(kContext, QT_TRANSLATE_NOOP("CSetComDlg", "Встроенное виртуальное устройство")));
    // Ports on other machines are never listed: those the user has named stay reachable
    // from here, the one the profile names among them.
    std::vector<std::string> remote = remotePorts_;
    // The current remote port is added only if the user's list lacks it, so it does not appear
    // twice.
    if (IsRemotePortName(Port->PortName) && std::ranges::find(remote, Port->PortName) == remote.end())
        remote.push_back(Port->PortName);
    for (const std::string& name : remote)
        AddEntry(name, QString::fromStdString(name),
                 Translated(kContext, QT_TRANSLATE_NOOP("CSetComDlg", "Порт на другой машине (RFC 2217)")));
    // Row 0 goes with the number set above. When the current port is asked for but not in the
    // list, both stay as they are.
    int selected = 0;
    if (options_.OnCurrentPort) {
        for (int row = 0; row < PortList->count(); ++row) {
            if (EntryPortName(*PortList->item(row)) == Port->PortName) {
                selected = row;
                number = PortNumberOfName(Port->PortName);
                break;
            }
        }
    }
    PortList->setCurrentRow(selected);
    WidenListForEntries();
    ComPortNumber = number;
    DoDataExchange(false);
    Control(1)->setFocus();
}

// Runs after all entries are added and after the constructor has fixed the dialog's size, which it
// replaces. For example, a widest text of 120, a frame of 1 and a scroll bar of 16 need 120 + 4 +
// 8 + 16 = 148 pixels; a list 100 wide then grows by 48, and so does the dialog, keeping the right
// margin. It never shrinks either.
void CSetComDlg::WidenListForEntries()
{
    int widest = 0;
    for (int row = 0; row < PortList->count(); ++row)
        widest = std::max(widest, PortList->fontMetrics().horizontalAdvance(PortList->item(row)->text()));
    // The entry's text, its margins, the frame and a scroll bar beside it.
    const int needed = widest + 4 * PortList->frameWidth() + 8 +
                       PortList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, PortList);
    const int wider = needed - PortList->width();
    if (wider <= 0)
        return;
    PortList->resize(needed, PortList->height());
    setFixedSize(width() + wider, height());
}

// Always returns false, so that a check can report and fail in one statement. Focus and selection
// are set after the message, so the user can type straight over the refused value.
bool CSetComDlg::FailCheck(QLineEdit* box, const QString& message)
{
    ShowMessageBox(this, message.toStdString(), MB_OK | MB_ICONWARNING, boxes_);
    box->setFocus();
    box->selectAll();
    return false;
}

// With true, reads the boxes into the members and stops at the first that fails; with false,
// writes the members into the boxes without refusing anything. A failed read is not undone:
// members read before the failure, and a number that is out of range, keep their new values.
bool CSetComDlg::DoDataExchange(bool saveAndValidate)
{
    auto* portBox = static_cast<QLineEdit*>(Control(IDC_PORT_NUMBER));
    auto* messagesBox = static_cast<QCheckBox*>(Control(IDC_ENABLE_MESSAGES));
    auto* baudBox = static_cast<QLineEdit*>(Control(IDC_BAUD_RATE));

    if (!saveAndValidate) {
        portBox->setText(QString::number(ComPortNumber));
        // A setting outside 0 to 2 counts as off. A 2 shows as a ticked box and is read back as 1.
        if (EnbMsg < 0 || EnbMsg > 2)
            EnbMsg = 0;
        messagesBox->setChecked(EnbMsg != 0);
        baudBox->setText(QString::number(BaudRate));
        return true;
    }

    std::optional<std::uint32_t> port = ReadUnsignedNumber(portBox->text().toStdString());
    if (!port)
        return FailCheck(portBox, Translated(kContext, QT_TRANSLATE_NOOP("CSetComDlg", "Please enter a positive integer.")));
    ComPortNumber = *port;
    if (ComPortNumber > kMaxPortNumber)
        return FailCheck(portBox, RangeMessage(0, kMaxPortNumber));

    EnbMsg = messagesBox->isChecked() ? 1 : 0;

    std::optional<std::int32_t> baud = ReadSignedNumber(baudBox->text().toStdString());
    if (!baud)
        return FailCheck(baudBox, Translated(kContext, QT_TRANSLATE_NOOP("CSetComDlg", "Please enter an integer.")));
    BaudRate = *baud;
    if (BaudRate < kMinBaudRate || BaudRate > kMaxBaudRate)
        return FailCheck(baudBox, RangeMessage(kMinBaudRate, kMaxBaudRate));
    return true;
}

// All boxes are read first because the closing exchange rewrites all of them; otherwise a baud
// rate just typed would be lost. A number typed in the port box gives way to that of the chosen
// row.
void CSetComDlg::OnSelectionChange()
{
    int selected = PortList->currentRow();
    DoDataExchange(true); // a failed check shows its message; the handler goes on
    // item returns null for row -1, when nothing is selected; the number then stays as read.
    QListWidgetItem* entry = PortList->item(selected);
    if (entry != nullptr)
        ComPortNumber = PortNumberOfName(EntryPortName(*entry));
    DoDataExchange(false);
}

// Takes effect at once, without waiting for OK, and Cancel does not open the port again.
void CSetComDlg::OnClosePort() { Port->Close(); }

// A failed check leaves the dialog open and the port untouched. The port to open is the one named
// by the selected row; the number in the box is only stored beside it.
void CSetComDlg::accept()
{
    if (!DoDataExchange(true))
        return;
    Port->ComPortNumber = static_cast<int>(ComPortNumber);
    QListWidgetItem* entry = PortList->currentItem();
    Port->PortName = entry != nullptr ? EntryPortName(*entry) : std::string();
    Port->EnbMsg = EnbMsg;
    Port->BaudRate = BaudRate;
    Port->OpenPortByName(Port->PortName, EnbMsg != 0 ? 1 : 0);
    // The boxes are read again after the opening. If they no longer pass, the dialog stays open
    // although the port already has the new settings.
    if (!DoDataExchange(true))
        return;
    QDialog::accept();
}

} // namespace tavlik
