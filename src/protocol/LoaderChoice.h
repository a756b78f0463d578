#pragma once
// The loader families a user can choose, by the names users of this field type
// (avrdude's programmer ids for the Arduino loaders), and how our own loader may use
// Link 2. protocol/BoardLoaders.h makes the loader objects for a choice.

#include "parts/Part.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavlik {

enum class LoaderKind {
    Classic, // the classic commands (our own loader, the default)
    Arduino, // optiboot, STK500 version 1: Uno, Nano, Pro Mini
    Wiring,  // the Mega 2560's stock loader, STK500 version 2
    Auto,    // whichever of the three answers on the port (protocol/LoaderDetection.h)
};

// "classic, arduino, wiring, auto, optiboot, stk500v1 or stk500v2", for texts.
std::string LoaderNameList();
// Whatever the case; nothing for a name of no loader.
std::optional<LoaderKind> LoaderKindNamed(std::string_view name);
// The main name of kind.
const char* MainLoaderName(LoaderKind kind);
// The STK500 loaders (v1: optiboot, v2: the Mega's stock loader), on boards that reset
// on DTR and RTS before a session; they write only the file's pages.
inline bool IsStk500Loader(LoaderKind kind) { return kind == LoaderKind::Arduino || kind == LoaderKind::Wiring; }
// The choices whose loaders pulse the reset lines themselves: the STK500 loaders before
// each session, auto to find the loader.
inline bool ResetsBoardItself(LoaderKind kind) { return IsStk500Loader(kind) || kind == LoaderKind::Auto; }

// The part files load for when the user names none: the classic part for the classic
// loader; for the loaders that learn their part from the board (and auto), the largest
// one of the table, so that any board's file loads and the job checks it against the
// board's part.
const Part& UnnamedFilePart(LoaderKind kind);

enum class ProtocolChoice {
    Auto,    // Link 2 where the loader offers it
    Classic, // the classic commands only; the probe is never sent
};

// How the jobs on our own loader (the classic kind) may use Link 2.
struct OwnLoaderSettings {
    ProtocolChoice Protocol = ProtocolChoice::Auto;
    // With Link 2, the rate to ask for the bulk of a job (0: none).
    int JobBaud = 0;
};

// "classic" or "auto" as the command line and the profile write them.
bool ParseProtocolChoice(std::string_view text, ProtocolChoice& choice);

} // namespace tavlik
