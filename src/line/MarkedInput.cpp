/*
 * Carries an unfinished sequence in pending_ from one Decode call to the next, so the caller must
 * feed reads in order and Flush what is left over.
 */
#include "line/MarkedInput.h"

namespace tavlik {

namespace {
constexpr std::uint8_t kMark = 0xff;
}

bool MarkedInput::Decode(const std::uint8_t* raw, std::size_t count, std::deque<std::uint8_t>& out)
{
    bool error = false;
    for (std::size_t i = 0; i < count; ++i) {
        pending_.push_back(raw[i]);
        if (pending_[0] != kMark) {
            out.push_back(pending_[0]);
        } else if (pending_.size() == 1) {
            continue;
        } else if (pending_[1] == kMark) {
            out.push_back(kMark);
        } else if (pending_[1] == 0) {
            // The third byte is needed to finish a mark: after 0xff 0x00, a 0x41 sets error and
            // all three are dropped.
            if (pending_.size() < 3)
                continue;
            error = true;
        } else {
            // Not a sequence the driver makes; pass it on as it came.
            out.insert(out.end(), pending_.begin(), pending_.end());
        }
        pending_.clear();
    }
    return error;
}

void MarkedInput::Flush(std::deque<std::uint8_t>& out)
{
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

} // namespace tavlik
