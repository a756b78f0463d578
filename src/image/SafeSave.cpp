#include "image/SafeSave.h"

#include "image/SaveSteps.h"
#include "image/SplitPath.h"

#include <cerrno>
#include <cstring>

namespace tavlik {

namespace {

bool NamesAFolder(const PathParts& split)
{
    return split.Name.empty() || split.Name == "." || split.Name == "..";
}

// 0 when everything reached the disk, else the errno of the first step that failed.
int WriteAndSync(std::FILE* stream, const std::function<bool(std::FILE*)>& write)
{
    int error = 0;
    const auto step = [&error](int failed) {
        if (failed != 0 && error == 0)
            error = failed;
    };
    const auto reason = [](bool ok) { return ok ? 0 : errno != 0 ? errno : EIO; };
    errno = 0;
    step(reason(write(stream)));
    step(reason(std::fflush(stream) == 0));
    step(SyncToDisk(stream));
    step(reason(std::fclose(stream) == 0));
    return error;
}

// Something that a save may replace: a file, or a link to one or to nothing; or
// nothing, when the name went meanwhile and the move just makes it.
bool MayStandAside(const std::string& path)
{
    const NameHolder holder = WhatHoldsName(path);
    return holder == NameHolder::Nothing || holder == NameHolder::File;
}

} // namespace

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
    const TemporaryFile temp = MakeTemporary(split.Folder);
    if (temp.Stream == nullptr)
        return failed(SaveOutcome::OpenFailed, errno);
    if (const int error = WriteAndSync(temp.Stream, write); error != 0) {
        RemoveFile(temp.Path);
        return failed(SaveOutcome::WriteFailed, error);
    }
    int error = MoveWithoutReplacing(temp.Path, path);
    if (error == EEXIST) {
        if (!mayReplace()) {
            RemoveFile(temp.Path);
            return SaveOutcome::NameTaken;
        }
        // A device, a pipe or a folder under that name is no file to replace.
        error = MayStandAside(path) ? MoveReplacing(temp.Path, path) : EEXIST;
    }
    if (error != 0) {
        RemoveFile(temp.Path);
        return failed(SaveOutcome::OpenFailed, error);
    }
    SyncFolder(split.Folder);
    return SaveOutcome::Saved;
}

std::string SavePathProblem(const std::string& path)
{
    const PathParts split = SplitPath(path);
    const NameHolder holder = WhatHoldsName(path);
    if (NamesAFolder(split) || holder == NameHolder::Folder)
        return std::strerror(EISDIR);
    if (holder == NameHolder::Other)
        return "not a regular file";
    const TemporaryFile temp = MakeTemporary(split.Folder);
    if (temp.Stream == nullptr)
        return std::strerror(errno);
    std::fclose(temp.Stream);
    RemoveFile(temp.Path);
    if (NameTooLong(split, path))
        return std::strerror(ENAMETOOLONG);
    return {};
}

} // namespace tavlik
