#pragma once
// The system's reason why a port did not open, as one more line of the open report,
// with what the user can do about it, worked out from what stat says about the device
// and the folders on its path.

#include <string>
#include <sys/types.h>
#include <vector>

namespace tavlik {

// Whose access the advice is about.
struct OpeningUser {
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::vector<gid_t> Groups; // supplementary groups

    // This process's effective user and groups.
    static OpeningUser Current();
};

// "\nSystem: <reason> (errno <n>)" and, where something can be said, ": <what to do>".
std::string OpenFailureReason(const std::string& portName, int errorCode);
std::string OpenFailureReason(const std::string& portName, int errorCode, const OpeningUser& user);

} // namespace tavlik
