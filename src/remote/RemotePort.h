#pragma once
// Opens a port on another machine by its rfc2217:// name, where this build can.

#include "line/Clock.h"
#include "line/SerialDevice.h"

#include <memory>
#include <string>

namespace tavlik {

// Null with errorCode set when the port does not open, or when this build has no
// client for such ports.
std::unique_ptr<SerialDevice> OpenRemotePort(const std::string& portName, Clock& clock, int& errorCode);

} // namespace tavlik
