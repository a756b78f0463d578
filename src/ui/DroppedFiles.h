#pragma once
// Files dropped on the main window: an EEPROM file (named *_eep.hex or *.eep) goes to
// the EEPROM field, any other file to the program field.

#include <QString>

#include <optional>

class QMimeData;

namespace tavlik {

struct DroppedFiles {
    QString Program; // full path; empty: none dropped
    QString Eeprom;
};

// The name of an EEPROM file, whatever the case of its letters.
bool IsEepromFileName(const QString& path);

// The files of a drop, each for its field. Nothing when the drop holds anything but
// local files (text, a web address, a folder), or two files for one field.
std::optional<DroppedFiles> SortDroppedFiles(const QMimeData& data);

} // namespace tavlik
