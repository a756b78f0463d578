#pragma once
// The loader families a user can choose, by the names users of this field type
// (avrdude's programmer ids for the Arduino loaders), and the loader object for each.

#include "bootloader/BootLoader.h"
#include "protocol/AutoLoader.h"
#include "protocol/BootLink.h"
#include "protocol/StkLoader.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavlik {

enum class LoaderKind {
    Classic, // the classic commands (our own loader, the default)
    Arduino, // optiboot, STK500 version 1: Uno, Nano, Pro Mini
    Wiring,  // the Mega 2560's stock loader, STK500 version 2
};

// "classic, arduino, wiring, optiboot, stk500v1 or stk500v2", for texts.
std::string LoaderNameList();
// Whatever the case; nothing for a name of no loader.
std::optional<LoaderKind> LoaderKindNamed(std::string_view name);
// The main name of kind.
const char* MainLoaderName(LoaderKind kind);
// The loaders of the Arduino boards, which reset their board on DTR and RTS before
// a session and write only the file's pages.
inline bool IsArduinoLoader(LoaderKind kind) { return kind != LoaderKind::Classic; }

// The part files load for when the user names none: the classic part for the classic
// loader; for the loaders that learn their part from the board, the largest one of the
// table, so that any board's file loads and the job checks it against the board's part.
const Part& UnnamedFilePart(LoaderKind kind);

// The loader of kind over link; report shows what only a message box shows. ours: how
// the classic kind, our own loader, may use Link 2.
std::unique_ptr<BootLoader> MakeLoader(LoaderKind kind, BootLink& link,
                                       std::function<void(const std::string&)> report,
                                       const StkLoaderSettings& settings, const AutoLoaderSettings& ours = {});

} // namespace tavlik
