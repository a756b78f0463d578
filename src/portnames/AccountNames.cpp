#include "portnames/AccountNames.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tavlik {
namespace {

std::vector<char> NameBuffer()
{
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(size > 0 ? std::size_t(size) : 16384);
}

} // namespace

std::string GroupName(gid_t gid)
{
    std::vector<char> buffer = NameBuffer();
    group entry {};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

std::string UserName(uid_t uid)
{
    std::vector<char> buffer = NameBuffer();
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

} // namespace tavlik
