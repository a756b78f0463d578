/*
 * Passes the name, clock and error code straight to RemoteSerialDevice::Open and returns its
 * device.
 */
#include "remote/RemotePort.h"

#include "remote/RemoteSerialDevice.h"

namespace tavlik {

std::unique_ptr<SerialDevice> OpenRemotePort(const std::string& portName, Clock& clock, int& errorCode)
{
    return RemoteSerialDevice::Open(portName, clock, errorCode);
}

} // namespace tavlik
