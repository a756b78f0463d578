/*
 * Decides which baud rates are accepted, puts that set into words, and reads whole numbers from
 * text.
 */
#include "rs232/LineRates.h"

#include <algorithm>
#include <charconv>

namespace tavlik {

bool IsAcceptedLineRate(long long rate)
{
    // 57600 passes by the range and 250000 by the list; 200000 is in neither and is refused.
    return (rate >= kMinBaudRate && rate <= kMaxBaudRate) || std::ranges::find(kFasterBauds, rate) != kFasterBauds.end();
}

std::string AcceptedLineRates()
{
    std::string text = std::to_string(kMinBaudRate) + " to " + std::to_string(kMaxBaudRate) + ", or ";
    for (std::size_t i = 0; i < kFasterBauds.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(kFasterBauds[i]);
    return text;
}

bool ParsePlainDecimal(std::string_view text, int& value)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping early is a failure, though value may be changed by then: "12x" stores 12 and
    // returns false.
    return error == std::errc() && stop == text.data() + text.size();
}

} // namespace tavlik
