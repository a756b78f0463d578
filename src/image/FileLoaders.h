#pragma once
// The program and EEPROM file loaders behind the two "..." buttons and the command
// line's FILE arguments.

#include "host/JobEvents.h"
#include "image/MemoryImages.h"

#include <string>

namespace tavlik {

// Load path into the image, or, when path is empty, the file the user chooses
// (events.ChoosePath). Both return 1 when a file was loaded, 0 when the choice was
// cancelled or the load failed (the window ignores the result; the command line uses
// it).
int LoadProgramFile(MemoryImages& images, JobEvents& events, const std::string& path = {});
int LoadEepromFile(MemoryImages& images, JobEvents& events, const std::string& path = {});
// The loader of file.
int LoadInputFile(InputFile file, MemoryImages& images, JobEvents& events, const std::string& path = {});

// Copies what a load of file set (its image, page counts, path and results) from one
// set of images to another, and nothing of the other file or the read-back images.
void CopyLoadedFile(InputFile file, const MemoryImages& from, MemoryImages& to);

} // namespace tavlik
