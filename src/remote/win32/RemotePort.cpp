#include "remote/RemotePort.h"

#include <windows.h>

namespace tavlik {

// The RFC 2217 client is libgensio's, which has no Windows build; the open report
// says so (portnames' reason for ERROR_NOT_SUPPORTED on such a name).
std::unique_ptr<SerialDevice> OpenRemotePort(const std::string& /*portName*/, Clock& /*clock*/, int& errorCode)
{
    errorCode = ERROR_NOT_SUPPORTED;
    return nullptr;
}

} // namespace tavlik
