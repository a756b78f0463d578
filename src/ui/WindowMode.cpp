/*
 * Turns the profile's settings into a WindowMode and writes single choices back. The on/off
 * options are rows of one table, which LoadWindowMode walks and ModeItems hands out, so a new
 * option needs a bool in WindowMode and a row here. Values that are not recognised do not stop the
 * loading: the default stays, and an unknown part or loader name is kept beside it for the caller.
 */
#include "ui/WindowMode.h"

#include "parts/PartTable.h"
#include "profile/Profile.h"
#include "ui/ControlIds.h"

#include <QtGlobal>

#include <algorithm>

namespace tavlik {
namespace {

constexpr const char* kPartKey = "Part";
constexpr const char* kProtocolKey = "Protocol";
constexpr const char* kJobBaudRateKey = "JobBaudRate";
constexpr const char* kLoaderKey = "Loader";

// Each row ties a menu command and a profile key to the WindowMode member they control. The
// captions are only marked for the catalogue here, so whoever shows them has to translate them.
constexpr ModeItem kModeItems[] = {
    {ID_MENU_FAST_LINK, "FastLink", QT_TRANSLATE_NOOP("CTavlikDlg", "Быстрая связь"), &WindowMode::FastLink},
    {ID_MENU_FILE_PAGES_ONLY, "FilePagesOnly", QT_TRANSLATE_NOOP("CTavlikDlg", "Только страницы файла"),
     &WindowMode::FilePagesOnly},
    {ID_MENU_REMEMBER_FILES, "RememberFiles", QT_TRANSLATE_NOOP("CTavlikDlg", "Загружать последние файлы при запуске"),
     &WindowMode::RememberFiles},
    {ID_MENU_FOLLOW_LOG, "FollowLog", QT_TRANSLATE_NOOP("CTavlikDlg", "Показывать последнюю строку текста"),
     &WindowMode::FollowLog},
    {ID_MENU_VERIFY_AFTER_WRITE, "VerifyAfterWrite", QT_TRANSLATE_NOOP("CTavlikDlg", "Сверять после записи"),
     &WindowMode::VerifyAfterWrite},
    {ID_MENU_RESET_BEFORE_JOB, "ResetBeforeJob", QT_TRANSLATE_NOOP("CTavlikDlg", "Импульс DTR и RTS перед каждой операцией"),
     &WindowMode::ResetBeforeJob},
    {ID_MENU_KEEP_REPORTS, "KeepDeviceReports", QT_TRANSLATE_NOOP("CTavlikDlg", "Оставлять отчёты устройства в тексте"),
     &WindowMode::KeepDeviceReports},
    {ID_MENU_SETCOM_CURRENT, "SetComOnCurrentPort", QT_TRANSLATE_NOOP("CTavlikDlg", "SetCom открывается на текущем порту"),
     &WindowMode::SetComOnCurrentPort},
};

} // namespace

// The span points into the static table, so it and references to its items stay valid while the
// program runs.
std::span<const ModeItem> ModeItems() { return kModeItems; }

WindowMode LoadWindowMode(const Profile& profile)
{
    WindowMode mode;
    // The member pointer picks the bool to set: the "FollowLog" row sets mode.FollowLog.
    for (const ModeItem& item : kModeItems)
        mode.*item.Flag = profile.GetInt(kSettingsSection, item.Key, 0) == 1;
    std::string part;
    if (profile.GetString(kSettingsSection, kPartKey, part) && !part.empty()) {
        // At most one of NamedPart and UnknownPart gets set; with an absent or empty key neither
        // is, which means the classic part.
        mode.NamedPart = FindPart(part);
        if (mode.NamedPart == nullptr)
            mode.UnknownPart = part;
    }
    std::string protocol;
    // An unknown value is the default: the window runs as it would without the key.
    if (profile.GetString(kSettingsSection, kProtocolKey, protocol))
        ParseProtocolChoice(protocol, mode.Loader.Protocol);
    // A negative rate is raised to 0, the port's own rate: -9600 becomes 0, 115200 stays.
    mode.Loader.JobBaud = std::max(0, profile.GetInt(kSettingsSection, kJobBaudRateKey, 0));
    std::string loader;
    if (profile.GetString(kSettingsSection, kLoaderKey, loader) && !loader.empty()) {
        // An unknown name leaves Family at Classic, so UnknownLoader is the only sign that the key
        // held something else.
        if (const std::optional<LoaderKind> kind = LoaderKindNamed(loader))
            mode.Family = *kind;
        else
            mode.UnknownLoader = loader;
    }
    return mode;
}

bool SaveModeItem(const std::string& profilePath, const ModeItem& item, bool on)
{
    // Only the profile changes; a WindowMode loaded earlier keeps its old flag until the caller
    // updates it.
    Profile profile(profilePath);
    return profile.WriteInt(kSettingsSection, item.Key, on ? 1 : 0);
}

bool SaveWindowLoader(const std::string& profilePath, LoaderKind loader)
{
    Profile profile(profilePath);
    // The name written has to be one that LoaderKindNamed accepts, or the next load would fall
    // back to Classic.
    return profile.WriteString(kSettingsSection, kLoaderKey, MainLoaderName(loader));
}

} // namespace tavlik
