#include "cli/ProgressLine.h"

#include "host/JobEvents.h"

#include <algorithm>

namespace tavlik::cli {
namespace {

constexpr int kBarWidth = 40;

} // namespace

void ProgressLine::Draw(int position, const std::string& label)
{
    if (!enabled_)
        return;
    // A position past the range (the flash read goes to page 255) shows a full bar.
    const int filled = std::clamp(position, 0, kProgressRange) * kBarWidth / kProgressRange;
    err_ << '\r' << '[' << std::string(std::size_t(filled), '#')
         << std::string(std::size_t(kBarWidth - filled), '.') << "] " << label << std::flush;
    drawn_ = true;
}

void ProgressLine::Finish()
{
    if (drawn_)
        err_ << '\n' << std::flush;
    drawn_ = false;
}

} // namespace tavlik::cli
