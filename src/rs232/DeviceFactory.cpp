#include "rs232/DeviceFactory.h"

#include "line/MemorySerialDevice.h"
#include "portnames/PortNames.h"
#include "line/PosixSerialDevice.h"
#include "remote/RemoteSerialDevice.h"
#include "portnames/RemotePortName.h"
#include "portnames/TerminalCheck.h"

#include <cerrno>
#include <unistd.h>

namespace tavlik {

StandardDeviceFactory::StandardDeviceFactory(Clock& clock, PeerMaker makeVirtualPeer)
    : clock_(clock), makeVirtualPeer_(std::move(makeVirtualPeer))
{
}

std::unique_ptr<SerialDevice> StandardDeviceFactory::Open(const std::string& portName, int& errorCode)
{
    errorCode = 0;
    if (portName == kVirtualPortName) {
        std::unique_ptr<LinkPeer> peer = makeVirtualPeer_ ? makeVirtualPeer_() : nullptr;
        if (!peer) {
            errorCode = ENODEV;
            return nullptr;
        }
        return std::make_unique<MemorySerialDevice>(std::move(peer), clock_);
    }
    if (IsRemotePortName(portName))
        return RemoteSerialDevice::Open(portName, clock_, errorCode);
    const std::string path = DevicePathForPort(portName);
    if (path.empty()) {
        errorCode = ENOENT;
        return nullptr;
    }
    // A simulator's link outlives a killed simulator, and its terminal's number may be
    // someone else's by now; a terminal may be no serial port at all: asked before the
    // open, and again once it is open, in case the simulator ended in between.
    const auto refused = [&] {
        const std::optional<SimulatorLinkRefusal> refusal = PortPathRefused(path, geteuid());
        if (refusal)
            errorCode = refusal->Error;
        return refusal.has_value();
    };
    if (refused())
        return nullptr;
    std::unique_ptr<SerialDevice> device = PosixSerialDevice::Open(path, clock_, errorCode);
    if (device && refused())
        return nullptr;
    return device;
}

} // namespace tavlik
