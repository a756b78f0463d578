#pragma once
// Whose access the advice of a POSIX open report is about, worked out from what stat
// says about the device and the folders on its path.

#include "portnames/OpenFailureReason.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace tavlik {

struct OpeningUser {
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::vector<gid_t> Groups; // supplementary groups

    // This process's effective user and groups.
    static OpeningUser Current();
};

std::string OpenFailureReason(const std::string& portName, int errorCode, const OpeningUser& user);

} // namespace tavlik
