#pragma once
// The two opt-ins of the window's "Режим" menu, kept in the profile next to the port
// settings: FastLink (the command line's fast timing) and FilePagesOnly (the program
// jobs cover only the pages the file holds). Both default to off, so that the window
// behaves as it always has unless the user asks.

#include <string>

namespace tavlik {

class Profile;

struct WindowMode {
    bool FastLink = false;
    bool FilePagesOnly = false;
};

// Reads the two keys from a profile already read (the port object's); an absent key,
// or any value but 1, is off.
WindowMode LoadWindowMode(const Profile& profile);
// Writes both keys as 0 or 1. False when the profile cannot be written.
bool SaveWindowMode(const std::string& profilePath, const WindowMode& mode);

} // namespace tavlik
