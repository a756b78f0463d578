#include "rs232/LocalPort.h"

#include "line/PosixSerialDevice.h"
#include "portnames/PortNames.h"
#include "portnames/SimulatorLink.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace tavlik {

std::unique_ptr<SerialDevice> OpenLocalPort(const std::string& portName, Clock& clock, int& errorCode)
{
    const std::string path = DevicePathForPort(portName);
    if (path.empty()) {
        errorCode = ENOENT;
        return nullptr;
    }
    // A simulator's link outlives a killed simulator, and its terminal's number may be
    // someone else's by now: asked before the open, and again once it is open, in case
    // the simulator ended in between.
    const auto refused = [&] {
        const std::optional<SimulatorLinkRefusal> refusal = SimulatorLinkRefused(path, geteuid());
        if (refusal)
            errorCode = refusal->Error;
        return refusal.has_value();
    };
    if (refused())
        return nullptr;
    std::unique_ptr<SerialDevice> device = PosixSerialDevice::Open(path, clock, errorCode);
    if (device && refused())
        return nullptr;
    return device;
}

} // namespace tavlik
