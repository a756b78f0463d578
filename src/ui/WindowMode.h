#pragma once
// The opt-ins of the window's "Режим" menu, kept in the profile next to the port
// settings, each a key of 0 or 1 written as soon as its item is ticked or cleared. All
// default to off: without them the window does only what its buttons say.
// Beside them the part the files are for (Part, a name such as ATmega2560, as
// tavlik-cli's --part), which the window reads but never writes, and two more it only
// reads: Protocol ("auto", the default, or "classic": our loader's extended protocol is
// then never asked for) and JobBaudRate (the rate each job runs at with it; 0, the
// default: the port's rate).

#include "parts/Part.h"
#include "protocol/LoaderChoice.h"

#include <span>
#include <string>

namespace tavlik {

class Profile;

struct WindowMode {
    bool FastLink = false;         // the command line's fast timing
    bool FilePagesOnly = false;    // the program jobs cover only the pages the file holds
    bool RememberFiles = false;    // the last program and EEPROM files load again at start
    bool FollowLog = false;        // the log panel shows its newest line after each append
    bool VerifyAfterWrite = false; // a successful write is followed by its verify
    bool ResetBeforeJob = false;   // DTR and RTS are pulsed before each device job
    const Part* NamedPart = nullptr; // none named: the classic part
    std::string UnknownPart;         // a Part value that names no part of the table
    OwnLoaderSettings Loader;       // our own loader: the protocol and the job rate
    // The "Загрузчик" submenu's choice, the profile's Loader key (a --loader name).
    LoaderKind Family = LoaderKind::Classic;
    std::string UnknownLoader; // a Loader value that names no loader
};

struct ModeItem {
    int CommandId;
    const char* Key;     // in the profile's [RS-232]
    const char* Caption; // the menu's text, in the catalogue's context "CTavlikDlg"
    bool WindowMode::*Flag;
};

// The items in the order of the menu.
std::span<const ModeItem> ModeItems();

// Reads every key from a profile already read (the port object's); an absent key, or
// any value but 1, is off.
WindowMode LoadWindowMode(const Profile& profile);
// Writes one item's key as 0 or 1. False when the profile cannot be written.
bool SaveModeItem(const std::string& profilePath, const ModeItem& item, bool on);
// Writes the Loader key as the loader's main name. False when it cannot be written.
bool SaveWindowLoader(const std::string& profilePath, LoaderKind loader);

} // namespace tavlik
