#include "image/SplitPath.h"

namespace tavlik {

PathParts SplitPath(const std::string& path)
{
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const std::size_t root = drive ? 2 : 0;
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos || separator < root)
        return {drive ? path.substr(0, 2) : ".", path.substr(root)};
    // A separator right after the drive, or at the start, is the root itself.
    const std::size_t folderEnd = separator == root ? separator + 1 : separator;
    return {path.substr(0, folderEnd), path.substr(separator + 1)};
}

} // namespace tavlik
