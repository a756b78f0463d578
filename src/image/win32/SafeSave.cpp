#include "image/SafeSave.h"

#include "image/SplitPath.h"
#include "line/Utf8Path.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstring>

namespace tavlik {
namespace {

bool NamesAFolder(const PathParts& split)
{
    return split.Name.empty() || split.Name == "." || split.Name == "..";
}

// Windows' reasons as the C library's numbers, which the save's texts are made from.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: return EINVAL;
    default: return EIO;
    }
}

// A new, empty file in folder that nobody else has opened, open for writing; null with
// errno when none can be made.
std::FILE* MakeTemporary(const std::string& folder, std::wstring& tempPath)
{
    const std::wstring wideFolder = Utf8Path(folder).wstring();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = wideFolder + L"\\.tavlik-save-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(GetTickCount64() + attempt);
        // CREATE_NEW: never a file someone else made.
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            errno = ErrnoOf(GetLastError());
            return nullptr;
        }
        CloseHandle(file);
        std::FILE* stream = _wfopen(name.c_str(), L"wb");
        if (stream == nullptr) {
            DeleteFileW(name.c_str());
            return nullptr;
        }
        tempPath = name;
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

// 0 when everything reached the disk, else the errno of the first step that failed.
int WriteAndFlush(std::FILE* stream, const std::function<bool(std::FILE*)>& write)
{
    int error = 0;
    const auto step = [&error](bool ok) {
        if (!ok && error == 0)
            error = errno != 0 ? errno : EIO;
    };
    errno = 0;
    step(write(stream));
    step(std::fflush(stream) == 0);
    step(FlushFileBuffers(HANDLE(_get_osfhandle(_fileno(stream)))) != 0);
    step(std::fclose(stream) == 0);
    return error;
}

// What has the name: a file may be replaced, a folder or a device never.
bool MayStandAside(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

int MoveReplacing(const std::wstring& from, const std::wstring& to)
{
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : ErrnoOf(GetLastError());
}

} // namespace

int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that exists.
    return MoveFileExW(Utf8Path(from).wstring().c_str(), Utf8Path(to).wstring().c_str(), MOVEFILE_WRITE_THROUGH) ? 0
                                                                                              : ErrnoOf(GetLastError());
}

int LinkThenUnlink(const std::string& from, const std::string& to)
{
    if (!CreateHardLinkW(Utf8Path(to).wstring().c_str(), Utf8Path(from).wstring().c_str(), nullptr))
        return ErrnoOf(GetLastError());
    DeleteFileW(Utf8Path(from).wstring().c_str());
    return 0;
}

SaveOutcome SaveFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write,
                           const std::function<bool()>& mayReplace, int* failure)
{
    const auto failed = [failure](SaveOutcome outcome, int error) {
        if (failure != nullptr)
            *failure = error;
        return outcome;
    };
    const PathParts split = SplitPath(path);
    if (NamesAFolder(split))
        return failed(SaveOutcome::OpenFailed, EISDIR);
    std::wstring temp;
    std::FILE* stream = MakeTemporary(split.Folder, temp);
    if (stream == nullptr)
        return failed(SaveOutcome::OpenFailed, errno);
    if (const int error = WriteAndFlush(stream, write); error != 0) {
        DeleteFileW(temp.c_str());
        return failed(SaveOutcome::WriteFailed, error);
    }
    const std::wstring target = Utf8Path(path).wstring();
    int error = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : ErrnoOf(GetLastError());
    if (error == EEXIST) {
        if (!mayReplace()) {
            DeleteFileW(temp.c_str());
            return SaveOutcome::NameTaken;
        }
        error = MayStandAside(target) ? MoveReplacing(temp, target) : EEXIST;
    }
    if (error != 0) {
        DeleteFileW(temp.c_str());
        return failed(SaveOutcome::OpenFailed, error);
    }
    return SaveOutcome::Saved;
}

std::string SavePathProblem(const std::string& path)
{
    const PathParts split = SplitPath(path);
    const DWORD attributes = GetFileAttributesW(Utf8Path(path).wstring().c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (NamesAFolder(split) || (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return std::strerror(EISDIR);
    if (exists && (attributes & FILE_ATTRIBUTE_DEVICE))
        return "not a regular file";
    std::wstring temp;
    std::FILE* stream = MakeTemporary(split.Folder, temp);
    if (stream == nullptr)
        return std::strerror(errno);
    std::fclose(stream);
    DeleteFileW(temp.c_str());
    if (split.Name.size() > 255)
        return std::strerror(ENAMETOOLONG);
    return {};
}

} // namespace tavlik
