#pragma once
// The port settings dialog, template 130: choose a listed port, the baud rate and the
// messages option; OK stores them into the port object and reopens the port.

#include "ui/ControlTemplate.h"
#include "ui/MessageBoxes.h"

#include <QDialog>
#include <QtGlobal>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace tavlik {

class CRs232;

// The list entry shown when the machine has no serial port ("СОМ" in Cyrillic).
inline constexpr const char* kNoPortsEntry = QT_TRANSLATE_NOOP("CSetComDlg", "Нет СОМ портов");

// What the port list shows beyond the ports themselves.
struct PortListOptions {
    // Select the port object's port, when listed, instead of the first entry.
    bool OnCurrentPort = false;
    // The loader found on a port, by port name, shown after its name.
    std::map<std::string, std::string> Loaders;
};

class CSetComDlg : public QDialog {
    Q_OBJECT
public:
    // boxes shows the check messages; empty runs them modally. remotePorts: the ports on
    // other machines that the user has named, listed after "virtual".
    CSetComDlg(CRs232* port, QWidget* parent = nullptr, BoxRunner boxes = {},
               std::vector<std::string> remotePorts = {}, PortListOptions options = {});

    // The port name behind an entry of PortList (its text may be translated).
    static std::string EntryPortName(const QListWidgetItem& entry);

    QWidget* Control(int id) const;

    // Members to controls (false) or controls to members with the checks (true); on
    // reading, the first failed check shows its message, selects the box and stops.
    bool DoDataExchange(bool saveAndValidate);

    CRs232* Port;
    std::vector<std::string> PortNames;
    QListWidget* PortList = nullptr;
    std::uint32_t ComPortNumber;
    int EnbMsg;
    int BaudRate;

public slots:
    void accept() override; // OnOK

private:
    void OnInitDialog();
    // An entry of PortList for portName, shown as shown; details follow the name in its tooltip.
    void AddEntry(const std::string& portName, const QString& shown, const QString& details);
    // The list, and the dialog with it, wide enough for its longest entry.
    void WidenListForEntries();
    void OnClosePort();
    void OnSelectionChange();
    bool FailCheck(QLineEdit* box, const QString& message);

    ControlMap controls_;
    BoxRunner boxes_;
    std::vector<std::string> remotePorts_;
    PortListOptions options_;
};

} // namespace tavlik
