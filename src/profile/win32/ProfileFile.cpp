#include "profile/ProfileFile.h"

#include "line/SystemErrorText.h"
#include "line/Utf8Path.h"
#include "line/win32/DeviceNames.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <filesystem>

namespace tavlik {
namespace {

using State = Profile::State;

constexpr const char* kTooLarge = "larger than 1 MiB";

std::string LastErrorText() { return SystemErrorText(int(GetLastError())); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Why what the attributes describe is no profile to read; empty when it is one.
std::string WhyUnusable(DWORD attributes, std::uint64_t size)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "a folder, not a file";
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return "a device, not a file";
    if (size > kMaxProfileBytes)
        return kTooLarge;
    return {};
}

} // namespace

State ReadProfileFile(const std::string& path, std::string& content, std::string& refusal)
{
    const auto refuse = [&refusal](std::string why) {
        refusal = std::move(why);
        return State::Unusable;
    };
    const std::wstring name = Utf8Path(path).wstring();
    // Device names (\\.\COM3, NUL, COM3) are refused before anything opens them.
    if (IsDeviceName(name))
        return refuse("a device, not a file");
    WIN32_FILE_ATTRIBUTE_DATA named{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &named)) {
        if (IsMissing(GetLastError()))
            return State::Missing;
        return refuse(LastErrorText());
    }
    if (std::string why = WhyUnusable(named.dwFileAttributes, 0); !why.empty())
        return refuse(std::move(why));
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return IsMissing(GetLastError()) ? State::Missing : refuse(LastErrorText());
    // What was opened is judged by its own handle: Windows' C library has no inode
    // numbers to compare with what was looked at, and the handle is the file read.
    BY_HANDLE_FILE_INFORMATION opened{};
    std::string why;
    if (GetFileType(file) != FILE_TYPE_DISK)
        why = "a device, not a file";
    else if (!GetFileInformationByHandle(file, &opened))
        why = LastErrorText();
    else
        why = WhyUnusable(opened.dwFileAttributes,
                          (std::uint64_t(opened.nFileSizeHigh) << 32) | opened.nFileSizeLow);
    char buffer[4096];
    while (why.empty()) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr))
            why = LastErrorText();
        else if (n == 0)
            break;
        else if (content.size() + n > kMaxProfileBytes) // grew since it was looked at
            why = kTooLarge;
        else
            content.append(buffer, n);
    }
    CloseHandle(file);
    return why.empty() ? State::Read : refuse(std::move(why));
}

bool ReplaceProfileFile(const std::string& profilePath, const std::string& content)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(Utf8Path(profilePath).wstring());
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    fs::create_directories(directory, ec);
    if (ec)
        return false;
    wchar_t temp[MAX_PATH + 1];
    if (GetTempFileNameW(directory.c_str(), L"tav", 0, temp) == 0)
        return false;
    HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        DWORD n = 0;
        ok = WriteFile(file, content.data() + done, DWORD(content.size() - done), &n, nullptr) && n > 0;
        done += n;
    }
    if (file != INVALID_HANDLE_VALUE) {
        ok = FlushFileBuffers(file) && ok;
        ok = CloseHandle(file) && ok;
    }
    // MoveFileEx replaces the old profile in one step; rename() would refuse it.
    ok = ok && MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(temp);
    return ok;
}

std::string DefaultProfilePath(const std::string& executableTitle)
{
    // %APPDATA%\Tavlik, the roaming application data of the user.
    std::wstring directory;
    if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData != nullptr && *appData != L'\0') {
        directory = appData;
    } else {
        wchar_t* known = nullptr;
        if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK)
            directory = known;
        CoTaskMemFree(known);
    }
    if (directory.empty())
        directory = L".";
    return Utf8OfPath(directory) + "\\Tavlik\\" + executableTitle + ".INI";
}

} // namespace tavlik
