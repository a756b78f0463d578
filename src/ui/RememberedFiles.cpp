/*
 * Reads and writes one profile key for each side's path. Both savers go through Save, which opens
 * the profile anew and writes a single key, so that saving one side does not rewrite the other.
 */
#include "ui/RememberedFiles.h"

#include "profile/Profile.h"

namespace tavlik {

namespace {

constexpr const char* kProgramKey = "ProgramFile";
constexpr const char* kEepromKey = "EepromFile";

bool Save(const std::string& profilePath, const char* key, const std::string& path)
{
    Profile profile(profilePath);
    return profile.WriteString(kSettingsSection, key, path);
}

} // namespace

RememberedFiles LoadRememberedFiles(const Profile& profile)
{
    RememberedFiles files;
    // The results are ignored because a missing key is no error: an empty path already means none.
    profile.GetString(kSettingsSection, kProgramKey, files.Program);
    profile.GetString(kSettingsSection, kEepromKey, files.Eeprom);
    return files;
}

bool SaveRememberedProgram(const std::string& profilePath, const std::string& path)
{
    return Save(profilePath, kProgramKey, path);
}

bool SaveRememberedEeprom(const std::string& profilePath, const std::string& path)
{
    return Save(profilePath, kEepromKey, path);
}

} // namespace tavlik
