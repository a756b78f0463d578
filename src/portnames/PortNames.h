#pragma once
// Port names and the devices they stand for.

#include <string>

namespace tavlik {

// The name of the built-in virtual device.
inline constexpr const char* kVirtualPortName = "virtual";

// "COM<n>" -> /dev/ttyS<n-1>; a name that starts with '/' is a path; a bare kernel
// name ("ttyUSB0") -> /dev/ttyUSB0. Returns an empty text for "virtual", for a port
// on another machine (rfc2217://...) and for a COM number below 1.
std::string DevicePathForPort(const std::string& portName);

// The port number of a name: for "COM<n>" the number from the fourth character, read
// as atoi reads it ("COM12" -> 12); for /dev/ttyS<n> (or ttyS<n>) n+1, the COM number
// of that device; otherwise the digits the name ends in ("/dev/ttyUSB3" -> 3), 0
// without any ("virtual" -> 0) and for a port on another machine (rfc2217://...).
unsigned PortNumberOfName(const std::string& portName);

} // namespace tavlik
