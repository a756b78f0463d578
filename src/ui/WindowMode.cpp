#include "ui/WindowMode.h"

#include "parts/PartTable.h"
#include "profile/Profile.h"

namespace tavlik {
namespace {

constexpr const char* kSection = "RS-232";
constexpr const char* kFastLinkKey = "FastLink";
constexpr const char* kFilePagesOnlyKey = "FilePagesOnly";
constexpr const char* kPartKey = "Part";

} // namespace

WindowMode LoadWindowMode(const Profile& profile)
{
    WindowMode mode;
    mode.FastLink = profile.GetInt(kSection, kFastLinkKey, 0) == 1;
    mode.FilePagesOnly = profile.GetInt(kSection, kFilePagesOnlyKey, 0) == 1;
    std::string part;
    if (profile.GetString(kSection, kPartKey, part) && !part.empty()) {
        mode.NamedPart = FindPart(part);
        if (mode.NamedPart == nullptr)
            mode.UnknownPart = part;
    }
    return mode;
}

bool SaveWindowMode(const std::string& profilePath, const WindowMode& mode)
{
    Profile profile(profilePath);
    const bool fast = profile.WriteInt(kSection, kFastLinkKey, mode.FastLink ? 1 : 0);
    const bool pages = profile.WriteInt(kSection, kFilePagesOnlyKey, mode.FilePagesOnly ? 1 : 0);
    return fast && pages;
}

} // namespace tavlik
