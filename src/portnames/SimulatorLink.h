#pragma once
// The links through which a running tavlik-sim is found: "sim<N>" in a folder, beside
// the lock "sim<N>.lock" that the simulator holds for as long as it runs. A link whose
// simulator was killed stays behind and leads to a pseudo-terminal number that anyone
// may take next, so such a link is only opened while its simulator still runs.

#include <optional>
#include <string>
#include <sys/types.h>

namespace tavlik {

// The lock that guards a registration link.
std::string SimulatorLockPath(const std::string& link);

// True when someone holds the lock at lockPath: a running simulator.
bool SimulatorLockHeld(const std::string& lockPath);

// True when path names a registration link: "sim<N>", a symbolic link, with its lock
// file beside it or leading to a pseudo-terminal.
bool IsSimulatorLink(const std::string& path);

struct SimulatorLinkRefusal {
    int Error;          // the system's error number that stands for it
    std::string Reason; // what is wrong and what to do, naming the link
};

// Why the user may not open the registration link: its folder is not the user's
// alone, no simulator holds its lock, or it does not lead to a terminal of the user's.
// Nothing when it may be opened, or when path is no registration link.
std::optional<SimulatorLinkRefusal> SimulatorLinkRefused(const std::string& path, uid_t user);

} // namespace tavlik
