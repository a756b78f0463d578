#include "host/JobEvents.h"

#include <charconv>

namespace tavlik {

int BarPosition(const JobProgress& progress)
{
    return progress.Done * kProgressRange / progress.BarFull;
}

double Percent(const JobProgress& progress)
{
    return double(progress.Done) / progress.Total * 100.0;
}

std::string PercentLabel(double percent)
{
    // "%6.2f%%" as the C locale prints it: the window's toolkit switches the process to
    // the user's locale, whose decimal comma the label must not take.
    char digits[32];
    const auto converted = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 2);
    std::string label(digits, converted.ptr);
    if (label.size() < 6)
        label.insert(0, 6 - label.size(), ' ');
    return label + '%';
}

JobResult TextResult(bool ok, const std::string& text, unsigned boxFlags)
{
    JobResult result;
    result.Ok = ok;
    result.BoxText = text;
    result.BoxFlags = boxFlags;
    result.LogLine = text + "\r\n";
    return result;
}

} // namespace tavlik
