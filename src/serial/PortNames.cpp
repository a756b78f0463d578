#include "serial/PortNames.h"

#include <cctype>
#include <limits>

namespace tavlik {
namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "COM<n>" in any letter case with n in decimal; false for other names.
bool ParseComName(const std::string& name, unsigned long long& number)
{
    if (name.size() < 4)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return false;
    }
    number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!IsDigit(name[i]))
            return false;
        if (number <= std::numeric_limits<unsigned>::max())
            number = number * 10 + unsigned(name[i] - '0');
    }
    return true;
}

} // namespace

std::string DevicePathForPort(const std::string& portName)
{
    if (portName.empty() || portName == kVirtualPortName)
        return {};
    if (portName.front() == '/')
        return portName;
    unsigned long long number = 0;
    if (ParseComName(portName, number)) {
        if (number < 1 || number > std::numeric_limits<unsigned>::max())
            return {};
        return "/dev/ttyS" + std::to_string(number - 1);
    }
    return "/dev/" + portName;
}

unsigned PortNumberOfName(const std::string& portName)
{
    std::size_t start = portName.size();
    while (start > 0 && IsDigit(portName[start - 1]))
        --start;
    unsigned long long number = 0;
    for (std::size_t i = start; i < portName.size(); ++i) {
        number = number * 10 + unsigned(portName[i] - '0');
        if (number > std::numeric_limits<unsigned>::max())
            return 0;
    }
    return unsigned(number);
}

} // namespace tavlik
