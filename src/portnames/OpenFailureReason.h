#pragma once
// The system's reason why a port did not open, as one more line of the open report,
// with what the user can do about it.

#include <string>

namespace tavlik {

// "\nSystem: <reason> (errno <n>)" and, where something can be said, ": <what to do>".
// Windows names its error numbers "error <n>".
std::string OpenFailureReason(const std::string& portName, int errorCode);

} // namespace tavlik
