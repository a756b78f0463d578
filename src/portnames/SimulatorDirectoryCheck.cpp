/*
 * Checks with one lstat, in turn, that a path exists, is a folder, has the expected owner and has
 * exactly the expected mode; the first check that fails supplies the text.
 */
#include "portnames/SimulatorDirectoryCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik {

std::string SimulatorDirectoryProblem(const std::string& path)
{
    return SimulatorDirectoryProblem(path, geteuid());
}

std::string SimulatorDirectoryProblem(const std::string& path, uid_t owner)
{
    const std::string elsewhere = "; remove it, or set XDG_RUNTIME_DIR to a folder of your own";
    struct stat st {};
    // lstat does not follow a link, so a link to a good folder is reported as no folder.
    if (lstat(path.c_str(), &st) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return path + " is not a folder" + elsewhere;
    if (st.st_uid != owner)
        return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")" + elsewhere;
    // The mask takes in the set-id and sticky bits, so 01700 is refused just as 0755 is.
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return path + " has mode " + mode + ", not 0700, so others could add entries to it; `chmod 700 " + path +
               "` makes it usable";
    }
    return {};
}

} // namespace tavlik
