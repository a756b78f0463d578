#include "ui/WindowMode.h"

#include "profile/Profile.h"

namespace tavlik {
namespace {

constexpr const char* kSection = "RS-232";
constexpr const char* kFastLinkKey = "FastLink";
constexpr const char* kFilePagesOnlyKey = "FilePagesOnly";

} // namespace

WindowMode LoadWindowMode(const Profile& profile)
{
    WindowMode mode;
    mode.FastLink = profile.GetInt(kSection, kFastLinkKey, 0) == 1;
    mode.FilePagesOnly = profile.GetInt(kSection, kFilePagesOnlyKey, 0) == 1;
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
