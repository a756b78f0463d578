#pragma once
// Writing an output file so that it is never seen half written and never replaces
// what it must not: the data go to a new file in the target's folder, which then
// takes the target's name in one step.

#include <cstdio>
#include <functional>
#include <string>

namespace tavlik {

enum class SaveOutcome {
    Saved,
    OpenFailed,  // no file could be made under that name (folder, name, rights)
    WriteFailed, // the data did not all reach the disk
    NameTaken,   // the name exists, and replacing it was refused
};

// Writes through write(stream), which returns false when a write failed, into a new
// file in path's folder (mode 0666 less the umask), then moves it to path. When the
// name exists by then, as a file or a link (a dangling one too), mayReplace() decides:
// true replaces it (a link itself, never its target), false leaves it as it is. On
// every outcome but Saved the new file is gone again. failure, when given, receives
// the errno of what failed for OpenFailed and WriteFailed (a full disk: ENOSPC).
SaveOutcome SaveFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write,
                           const std::function<bool()>& mayReplace, int* failure = nullptr);

// Why no file can be made at path: its folder is missing or cannot be written, the name
// is too long or names a folder. Empty when it can. Makes and removes a file to see.
std::string SavePathProblem(const std::string& path);

// The two ways of moving a file to a new name without replacing anything there; 0 or
// the errno. The first needs a file system that offers a no-replace rename (EINVAL
// when it does not); the second one that offers hard links.
int RenameWithoutReplacing(const std::string& from, const std::string& to);
int LinkThenUnlink(const std::string& from, const std::string& to);

} // namespace tavlik
