#include "image/SaveSteps.h"

#include "image/SafeSave.h"
#include "image/SplitPath.h"
#include "line/Utf8Path.h"

#include <windows.h>
#include <io.h>

#include <cerrno>

namespace tavlik {
namespace {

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

std::wstring Wide(const std::string& path)
{
    return Utf8Path(path).wstring();
}

int Move(const std::string& from, const std::string& to, DWORD flags)
{
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags | MOVEFILE_WRITE_THROUGH) ? 0
                                                                                             : ErrnoOf(GetLastError());
}

} // namespace

int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that exists.
    return Move(from, to, 0);
}

int LinkThenUnlink(const std::string& from, const std::string& to)
{
    if (!CreateHardLinkW(Wide(to).c_str(), Wide(from).c_str(), nullptr))
        return ErrnoOf(GetLastError());
    DeleteFileW(Wide(from).c_str());
    return 0;
}

TemporaryFile MakeTemporary(const std::string& folder)
{
    TemporaryFile temp;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "\\.tavlik-save-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount64() + attempt);
        // CREATE_NEW: never a file someone else made.
        HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            errno = ErrnoOf(GetLastError());
            return temp;
        }
        CloseHandle(file);
        temp.Stream = _wfopen(Wide(name).c_str(), L"wb");
        if (temp.Stream == nullptr)
            DeleteFileW(Wide(name).c_str());
        temp.Path = name;
        return temp;
    }
    errno = EEXIST;
    return temp;
}

int SyncToDisk(std::FILE* stream)
{
    return FlushFileBuffers(HANDLE(_get_osfhandle(_fileno(stream)))) ? 0 : ErrnoOf(GetLastError());
}

int MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    return RenameWithoutReplacing(from, to);
}

int MoveReplacing(const std::string& from, const std::string& to)
{
    return Move(from, to, MOVEFILE_REPLACE_EXISTING);
}

void RemoveFile(const std::string& path)
{
    DeleteFileW(Wide(path).c_str());
}

void SyncFolder(const std::string&)
{
    // MOVEFILE_WRITE_THROUGH has made the move itself durable.
}

NameHolder WhatHoldsName(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? NameHolder::Nothing : NameHolder::Unknown;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return NameHolder::Folder;
    return attributes & FILE_ATTRIBUTE_DEVICE ? NameHolder::Other : NameHolder::File;
}

bool NameTooLong(const PathParts& split, const std::string&)
{
    return split.Name.size() > 255;
}

} // namespace tavlik
