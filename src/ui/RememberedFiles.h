#pragma once
// The program and EEPROM files last loaded, kept in the profile (ProgramFile and
// EepromFile under [RS-232]) while the opt-in "load the last files at start" is on.

#include <string>

namespace tavlik {

class Profile;

struct RememberedFiles {
    std::string Program; // empty: none
    std::string Eeprom;
};

RememberedFiles LoadRememberedFiles(const Profile& profile);
// Writes the one key of the side given; false when the profile cannot be written.
bool SaveRememberedProgram(const std::string& profilePath, const std::string& path);
bool SaveRememberedEeprom(const std::string& profilePath, const std::string& path);

} // namespace tavlik
