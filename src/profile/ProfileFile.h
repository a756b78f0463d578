#pragma once
// The profile's file, the system's way: read whole, replaced whole, and where it lives.

#include "profile/Profile.h"

#include <string>

namespace tavlik {

// The whole file, when it is a usable profile (a regular file of at most
// kMaxProfileBytes); else why not in refusal (empty for a missing file). What is not a
// regular file is never opened (opening a serial device may reset a board), and what
// was opened is checked to be the file that was looked at.
Profile::State ReadProfileFile(const std::string& path, std::string& content, std::string& refusal);

// Writes a temporary file beside the profile and puts it in the profile's place, so
// that a crash leaves either the old or the new file, never half of one. Creates the
// profile's folder when it is missing.
bool ReplaceProfileFile(const std::string& profilePath, const std::string& content);

} // namespace tavlik
