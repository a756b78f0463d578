#include "portnames/OpenFailureReason.h"

#include "line/SystemErrorText.h"
#include "portnames/ComPortOrder.h"
#include "portnames/PortNames.h"
#include "portnames/RemotePortName.h"

#include <windows.h>


namespace tavlik {
namespace {

std::string Advice(const std::string& portName, int errorCode)
{
    if (IsRemotePortName(portName))
        return "ports on other machines (rfc2217://) need an RFC 2217 client, which the Windows build does not have; "
               "run tavlik-cli on Linux for them.";
    if (portName == kVirtualPortName)
        return "this program has no virtual device.";
    switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        if (ComPortNumber(portName) == 0 && portName.rfind("\\\\.\\", 0) != 0)
            return "Windows names its ports COM1 to COM256; `tavlik-cli ports` lists them.";
        return "no such port; `tavlik-cli ports` lists the ports.";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return "another program has " + portName + " open.";
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_HANDLE:
    case ERROR_NOT_SUPPORTED:
        return portName + " is not a serial port.";
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
        return portName + " has no device behind it.";
    default:
        return {};
    }
}

} // namespace

std::string OpenFailureReason(const std::string& portName, int errorCode)
{
    std::string line = "\nSystem: ";
    line += errorCode != 0 ? SystemErrorText(errorCode) : "the port did not open";
    line += " (error " + std::to_string(errorCode) + ")";
    const std::string advice = Advice(portName, errorCode);
    line += advice.empty() ? "." : ": " + advice;
    return line;
}

} // namespace tavlik
