#include "rs232/LocalPort.h"

#include "line/win32/Win32SerialDevice.h"
#include "portnames/win32/ComPortPath.h"

#include <windows.h>

namespace tavlik {

std::unique_ptr<SerialDevice> OpenLocalPort(const std::string& portName, Clock& clock, int& errorCode)
{
    const std::wstring path = ComPortPath(portName);
    if (path.empty()) {
        errorCode = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return Win32SerialDevice::Open(path, clock, errorCode);
}

} // namespace tavlik
