#include "ui/RememberedFiles.h"

#include "profile/Profile.h"

namespace tavlik {

namespace {

constexpr const char* kSection = "RS-232";
constexpr const char* kProgramKey = "ProgramFile";
constexpr const char* kEepromKey = "EepromFile";

bool Save(const std::string& profilePath, const char* key, const std::string& path)
{
    Profile profile(profilePath);
    return profile.WriteString(kSection, key, path);
}

} // namespace

RememberedFiles LoadRememberedFiles(const Profile& profile)
{
    RememberedFiles files;
    profile.GetString(kSection, kProgramKey, files.Program);
    profile.GetString(kSection, kEepromKey, files.Eeprom);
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
