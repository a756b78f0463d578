#pragma once
// The program and EEPROM file loaders behind the two "..." buttons.

#include "image/MemoryImages.h"
#include "host/WindowServices.h"

namespace tavlik {

// Both return 1 when a file was loaded, 0 when the dialog was cancelled or the load
// failed (the window ignores the result; the command line uses it).
int LoadProgramFile(MemoryImages& images, WindowServices& ui);
int LoadEepromFile(MemoryImages& images, WindowServices& ui);

} // namespace tavlik
