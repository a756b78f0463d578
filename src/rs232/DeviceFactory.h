#pragma once
// Opens port names: "virtual" through a caller-supplied maker of the built-in
// device, rfc2217://HOST:PORT as a port on another machine, everything else as a
// serial device of this machine (rs232/LocalPort.h).

#include "line/Clock.h"
#include "line/LinkPeer.h"
#include "line/SerialDevice.h"

#include <functional>
#include <memory>

namespace tavlik {

class StandardDeviceFactory final : public SerialDeviceFactory {
public:
    using PeerMaker = std::function<std::unique_ptr<LinkPeer>()>;
    // makeVirtualPeer may be empty: then "virtual" does not open.
    StandardDeviceFactory(Clock& clock, PeerMaker makeVirtualPeer);
    std::unique_ptr<SerialDevice> Open(const std::string& portName, int& errorCode) override;

private:
    Clock& clock_;
    PeerMaker makeVirtualPeer_;
};

} // namespace tavlik
