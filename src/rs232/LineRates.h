#pragma once
// The line rates a port is set to: the settings' range, and beyond it the rates that
// AVR clocks reach exactly and USB adapters carry. --baud and the profile's BaudRate
// are checked against the same list.

#include <array>
#include <string>
#include <string_view>

namespace tavlik {

constexpr int kMinBaudRate = 2400;
constexpr int kMaxBaudRate = 115200;
inline constexpr std::array<int, 5> kFasterBauds = {230400, 250000, 460800, 500000, 1000000};

bool IsAcceptedLineRate(long long rate);
// "2400 to 115200, or 230400, 250000, ...".
std::string AcceptedLineRates();
// A whole decimal number, blanks around it allowed, nothing else; false for any other
// text and for one that does not fit an int.
bool ParsePlainDecimal(std::string_view text, int& value);

} // namespace tavlik
