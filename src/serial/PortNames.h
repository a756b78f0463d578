#pragma once
// Port names and the devices they stand for.

#include <string>

namespace tavlik {

// The name of the built-in virtual device.
inline constexpr const char* kVirtualPortName = "virtual";

// "COM<n>" -> /dev/ttyS<n-1>; a name that starts with '/' is a path; a bare kernel
// name ("ttyUSB0") -> /dev/ttyUSB0. Returns an empty text for "virtual" and for a
// COM number below 1.
std::string DevicePathForPort(const std::string& portName);

// The number a port name ends in ("/dev/ttyUSB3" -> 3, "COM12" -> 12); 0 without one.
unsigned PortNumberOfName(const std::string& portName);

} // namespace tavlik
