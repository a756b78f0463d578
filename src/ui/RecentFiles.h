#pragma once
// The files each "..." button loaded last, newest first, kept in the profile under
// [RS-232] as ProgramRecent1..8 and EepromRecent1..8, for the button's menu.

#include <cstddef>
#include <string>
#include <vector>

namespace tavlik {

class Profile;

inline constexpr std::size_t kMaxRecentFiles = 8;

enum class RecentSide { Program, Eeprom };

std::vector<std::string> LoadRecentFiles(const Profile& profile, RecentSide side);
// path first; it leaves its older place, and the ninth goes.
void AddRecentFile(std::vector<std::string>& files, const std::string& path);
// False when the profile cannot be written.
bool SaveRecentFiles(const std::string& profilePath, RecentSide side, const std::vector<std::string>& files);

} // namespace tavlik
