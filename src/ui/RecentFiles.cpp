/*
 * Keeps one newest-first list of paths for each side, with a numbered profile key for each entry.
 * AddRecentFile changes only the list in memory, so SaveRecentFiles has to follow for the change
 * to last.
 */
#include "ui/RecentFiles.h"

#include "profile/Profile.h"

#include <algorithm>

namespace tavlik {

namespace {

std::string KeyOf(RecentSide side, std::size_t index)
{
    // Keys count from 1, the list from 0: index 0 of the program side is ProgramRecent1.
    return (side == RecentSide::Program ? "ProgramRecent" : "EepromRecent") + std::to_string(index + 1);
}

} // namespace

std::vector<std::string> LoadRecentFiles(const Profile& profile, RecentSide side)
{
    std::vector<std::string> files;
    std::string path;
    // The list's size is also the next index to read, so the first missing or empty key ends it.
    while (files.size() < kMaxRecentFiles && profile.GetString(kSettingsSection, KeyOf(side, files.size()), path) &&
           !path.empty())
        files.push_back(path);
    return files;
}

void AddRecentFile(std::vector<std::string>& files, const std::string& path)
{
    std::erase(files, path);
    files.insert(files.begin(), path);
    if (files.size() > kMaxRecentFiles)
        files.resize(kMaxRecentFiles);
}

bool SaveRecentFiles(const std::string& profilePath, RecentSide side, const std::vector<std::string>& files)
{
    Profile profile(profilePath);
    bool written = true;
    // The write stands left of &&, so a failed key does not keep the later ones from being tried.
    for (std::size_t i = 0; i < files.size(); ++i)
        written = profile.WriteString(kSettingsSection, KeyOf(side, i), files[i]) && written;
    return written;
}

} // namespace tavlik
