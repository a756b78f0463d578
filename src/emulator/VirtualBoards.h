#pragma once
// What the port name "virtual" opens: the emulated board for the loader the run speaks.

#include "line/LinkPeer.h"

#include <memory>
#include <string_view>

namespace tavlik::emulator {

// "arduino": an Uno with optiboot; "wiring": a Mega 2560 with its stock loader; any
// other name: the virtual device of the classic loader.
std::unique_ptr<LinkPeer> MakeVirtualBoard(std::string_view loaderName);

} // namespace tavlik::emulator
