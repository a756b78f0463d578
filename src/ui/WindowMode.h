#pragma once
// The two opt-ins of the window's "Режим" menu, kept in the profile next to the port
// settings: FastLink (the command line's fast timing) and FilePagesOnly (the program
// jobs cover only the pages the file holds). Both default to off, so that the window
// behaves as it always has unless the user asks. Beside them the part the files are
// for (Part, a name such as ATmega2560, as tavlik-cli's --part), which the window
// reads but never writes.

#include "parts/Part.h"

#include <string>

namespace tavlik {

class Profile;

struct WindowMode {
    bool FastLink = false;
    bool FilePagesOnly = false;
    const Part* NamedPart = nullptr; // none named: the classic part
    std::string UnknownPart;         // a Part value that names no part of the table
};

// Reads the keys from a profile already read (the port object's); an absent key, or
// any value but 1, is off.
WindowMode LoadWindowMode(const Profile& profile);
// Writes FastLink and FilePagesOnly as 0 or 1. False when the profile cannot be written.
bool SaveWindowMode(const std::string& profilePath, const WindowMode& mode);

} // namespace tavlik
