#include "portnames/win32/ComPortPath.h"

#include "line/win32/WideText.h"
#include "portnames/ComPortOrder.h"

namespace tavlik {

std::wstring ComPortPath(const std::string& portName)
{
    if (portName.rfind("\\\\.\\", 0) == 0 && portName.size() > 4)
        return WideFromUtf8(portName);
    const unsigned number = ComPortNumber(portName);
    if (number == 0)
        return {};
    // \\.\ reaches every number; the bare name only COM1 to COM9.
    return L"\\\\.\\COM" + std::to_wstring(number);
}

} // namespace tavlik
