#pragma once
// The names of users and groups, for texts that say who owns a file.

#include <string>
#include <sys/types.h>

namespace tavlik {

// The account's name, or its number when the system has no name for it.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

} // namespace tavlik
