#pragma once
// Whether the loaded files fit a part: the program its application area, the EEPROM
// file its EEPROM. Checked when a named part's file loads and again when a job learns
// the device's part, before anything is written.

#include "parts/Part.h"

#include <string>

namespace tavlik {

// Why a program file of numBytes data bytes up to maxAddress does not fit part, in one
// text; empty when it fits. On the classic part, data in its boot section loads (the
// loader says how much of it no job writes) and is no reason to refuse.
std::string ProgramFitProblem(int numBytes, int maxAddress, const Part& part);
// The same for an EEPROM file and part's EEPROM.
std::string EepromFitProblem(int numBytes, int maxAddress, const Part& part);

} // namespace tavlik
