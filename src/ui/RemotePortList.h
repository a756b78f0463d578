#pragma once
// The ports on other machines (rfc2217://...) that the user has named, which no port
// listing can find: kept in the profile as RemotePort1, RemotePort2, ... under
// [RS-232], so that "SetCom" offers them after another port has been chosen.

#include <string>
#include <vector>

namespace tavlik {

class Profile;

// The most names kept; a new one beyond them drops the oldest.
inline constexpr std::size_t kMaxRemotePorts = 16;

// The names in the order they were first used, up to the first missing key.
std::vector<std::string> LoadRemotePorts(const Profile& profile);
// Adds name at the end unless it is there already. True when the list changed.
bool AddRemotePort(std::vector<std::string>& names, const std::string& name);
// Writes the keys of every name. False when the profile cannot be written.
bool SaveRemotePorts(const std::string& profilePath, const std::vector<std::string>& names);

} // namespace tavlik
