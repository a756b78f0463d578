#pragma once
// The device path that opens a port name on Windows.

#include <string>

namespace tavlik {

// "COM3" (any letter case, 1 to 256) gives \\.\COM3; a name that already starts with
// \\.\ is kept. Empty for every other name.
std::wstring ComPortPath(const std::string& portName);

} // namespace tavlik
