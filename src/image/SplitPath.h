#pragma once
// A file path split the system's way into its folder and its last name.

#include <string>

namespace tavlik {

struct PathParts {
    std::string Folder; // "." when the path names no folder
    std::string Name;   // empty when the path ends in a separator
};

// POSIX: on '/'. Windows: on '\' and '/', and after a drive ("C:x" is x in C:'s
// current folder, "C:\x" x in C:\).
PathParts SplitPath(const std::string& path);

} // namespace tavlik
