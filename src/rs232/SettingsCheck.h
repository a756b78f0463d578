#pragma once
// Whether the profile's port settings name a port to open: the profile is input like
// any other, and a setting that is missing or wrong must not send a job to the
// machine's own COM1.

#include "profile/Profile.h"

#include <string>

namespace tavlik {

// The highest COM number a profile may name.
constexpr int kMaxComPortNumber = 256;

// Why the profile gives no port to open, as one line that names the key; empty when
// it gives one, or has no file at all (the defaults stand then). portGiven and
// rateGiven: the host named the port or the rate itself, so those keys do not count.
std::string ProfileSettingsProblem(const Profile& profile, bool portGiven, bool rateGiven);

} // namespace tavlik
