#pragma once
// The system's reason why a port did not open, as one more line of the open report.

#include <string>

namespace tavlik {

// "\nSystem: <reason> (errno <n>): <what to do>" for the port name and error number.
std::string OpenFailureReason(const std::string& portName, int errorCode);

} // namespace tavlik
