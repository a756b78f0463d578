/*
 * Keeps the named remote ports as a list, oldest first, and stores it under numbered profile keys.
 * AddRemotePort works on memory alone; its result tells the caller whether there is anything new
 * to save.
 */
#include "ui/RemotePortList.h"

#include "profile/Profile.h"

#include <algorithm>

namespace tavlik {

namespace {

std::string KeyOf(std::size_t index) { return "RemotePort" + std::to_string(index + 1); }

} // namespace

std::vector<std::string> LoadRemotePorts(const Profile& profile)
{
    std::vector<std::string> names;
    std::string name;
    // Reading stops at the first gap: with RemotePort1 and RemotePort3 present, only the first is
    // loaded.
    while (names.size() < kMaxRemotePorts && profile.GetString(kSettingsSection, KeyOf(names.size()), name) &&
           !name.empty()) {
        names.push_back(name);
    }
    return names;
}

bool AddRemotePort(std::vector<std::string>& names, const std::string& name)
{
    // A known name keeps its place, so using it again does not protect it from being dropped as
    // the oldest.
    if (name.empty() || std::ranges::find(names, name) != names.end())
        return false;
    names.push_back(name);
    // One name is added per call, so erasing one is enough to return to the limit.
    if (names.size() > kMaxRemotePorts)
        names.erase(names.begin());
    return true;
}

bool SaveRemotePorts(const std::string& profilePath, const std::vector<std::string>& names)
{
    Profile profile(profilePath);
    bool written = true;
    for (std::size_t i = 0; i < names.size(); ++i)
        written = profile.WriteString(kSettingsSection, KeyOf(i), names[i]) && written;
    return written;
}

} // namespace tavlik
