#pragma once
// Names that Windows opens as a device wherever they stand in a path (NUL, CON, COM1 to
// COM9, LPT1 to LPT9, with any extension), and \\.\ names: opening a port may reset the
// board behind it, so a file of this program never opens one.

#include <string>

namespace tavlik {

bool IsDeviceName(const std::wstring& path);

} // namespace tavlik
