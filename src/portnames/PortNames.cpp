#include "portnames/PortNames.h"

#include "portnames/RemotePortName.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <limits>
#include <string_view>

namespace tavlik {
namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "COM" in any letter case.
bool HasComPrefix(std::string_view name)
{
    if (name.size() < 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return false;
    }
    return true;
}

// "COM<n>" in any letter case with n in decimal; false for other names.
bool ParseComName(const std::string& name, unsigned long long& number)
{
    if (name.size() < 4 || !HasComPrefix(name))
        return false;
    number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!IsDigit(name[i]))
            return false;
        if (number <= std::numeric_limits<unsigned>::max())
            number = number * 10 + unsigned(name[i] - '0');
    }
    return true;
}

// The number at the start of text as atoi reads it: blanks, a sign, the digits up to
// the first other character; 0 without digits. Beyond int it stops at the nearer end.
int AtoiOf(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL + INT_MAX);
    value = negative ? -value : value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// All of text in decimal; false when empty, another character, or beyond unsigned.
bool ParseDigits(std::string_view text, unsigned long long& number)
{
    number = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return false;
        number = number * 10 + unsigned(c - '0');
        if (number > std::numeric_limits<unsigned>::max())
            return false;
    }
    return !text.empty();
}

} // namespace

std::string DevicePathForPort(const std::string& portName)
{
    if (portName.empty() || portName == kVirtualPortName || IsRemotePortName(portName))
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
    // A TCP port is no COM number.
    if (IsRemotePortName(portName))
        return 0;
    if (HasComPrefix(portName))
        return static_cast<unsigned>(AtoiOf(std::string_view(portName).substr(3)));
    // /dev/ttyS<n>, and its kernel name, is COM<n+1>: the number that opens it again.
    std::string_view kernelName(portName);
    if (kernelName.starts_with("/dev/"))
        kernelName.remove_prefix(5);
    unsigned long long number = 0;
    if (kernelName.starts_with("ttyS") && ParseDigits(kernelName.substr(4), number))
        return number < std::numeric_limits<unsigned>::max() ? unsigned(number + 1) : 0;
    std::size_t start = portName.size();
    while (start > 0 && IsDigit(portName[start - 1]))
        --start;
    return ParseDigits(std::string_view(portName).substr(start), number) ? unsigned(number) : 0;
}

} // namespace tavlik
