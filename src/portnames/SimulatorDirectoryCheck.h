#pragma once
// Whether the folder in which running simulators register may be trusted: an entry
// that another user planted there would be listed as a port.

#include <string>
#include <sys/types.h>

namespace tavlik {

// Empty when path is a real folder (not a link) owned by this user (or by owner) with
// mode 0700; otherwise what is wrong with it and what to do, naming the path.
std::string SimulatorDirectoryProblem(const std::string& path);
std::string SimulatorDirectoryProblem(const std::string& path, uid_t owner);

} // namespace tavlik
