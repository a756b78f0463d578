/*
 * Builds the window title as one comma-separated list, leaving out what is unknown or merely the
 * default.
 */
#include "ui/WindowTitle.h"

#include "parts/PartTable.h"
#include "ui/Captions.h"

#include <QStringList>

namespace tavlik {

QString WindowTitleText(const std::string& portName, int baudRate, const DeviceIdentity& device, bool portOpen)
{
    QStringList items;
    // Without a port name the note that it is not open goes too, and the list begins with the
    // rate.
    if (!portName.empty())
        items << QString::fromStdString(portName) +
                     (portOpen ? QString()
                               : Translated("CTavlikDlg", QT_TRANSLATE_NOOP("CTavlikDlg", " (не открыт)")));
    items << QString::number(baudRate);
    // An unknown name counts as classic. One that differs brings in both known names: the classic
    // loader on another part shows that part, then "classic".
    const bool classicLoader = device.Loader.empty() || device.Loader == kClassicLoaderName;
    const bool classicPart = device.Part.empty() || device.Part == kClassicPart.Name;
    if (!(classicLoader && classicPart)) {
        if (!device.Part.empty())
            items << QString::fromStdString(device.Part);
        if (!device.Loader.empty())
            items << QString::fromStdString(device.Loader);
    }
    return QStringLiteral("Tavlik - ") + items.join(QStringLiteral(", "));
}

} // namespace tavlik
