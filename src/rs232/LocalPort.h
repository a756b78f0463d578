#pragma once
// Opens a port of this machine by its name ("COM3", "/dev/ttyUSB0"), the system's way.

#include "line/Clock.h"
#include "line/SerialDevice.h"

#include <memory>
#include <string>

namespace tavlik {

// Null with errorCode set to the system's error number when it does not open.
std::unique_ptr<SerialDevice> OpenLocalPort(const std::string& portName, Clock& clock, int& errorCode);

} // namespace tavlik
