/*
 * Chooses the kind of device from the port name, testing the exact virtual name first, then the
 * remote form, and leaving the rest to the local opener.
 */
#include "rs232/DeviceFactory.h"

#include "line/MemorySerialDevice.h"
#include "portnames/PortNames.h"
#include "portnames/RemotePortName.h"
#include "remote/RemotePort.h"
#include "rs232/LocalPort.h"

#include <cerrno>

namespace tavlik {

StandardDeviceFactory::StandardDeviceFactory(Clock& clock, PeerMaker makeVirtualPeer)
    : clock_(clock), makeVirtualPeer_(std::move(makeVirtualPeer))
{
}

std::unique_ptr<SerialDevice> StandardDeviceFactory::Open(const std::string& portName, int& errorCode)
{
    // Cleared first, so an earlier caller's error does not survive a successful virtual open.
    errorCode = 0;
    if (portName == kVirtualPortName) {
        // An empty maker and one that returns null end alike, as ENODEV.
        std::unique_ptr<LinkPeer> peer = makeVirtualPeer_ ? makeVirtualPeer_() : nullptr;
        if (!peer) {
            errorCode = ENODEV;
            return nullptr;
        }
        return std::make_unique<MemorySerialDevice>(std::move(peer), clock_);
    }
    if (IsRemotePortName(portName))
        return OpenRemotePort(portName, clock_, errorCode);
    return OpenLocalPort(portName, clock_, errorCode);
}

} // namespace tavlik
