/*
 * Keeps a table indexed by page number, each entry holding a CRC and the job that learned it.
 * BeginJob advances the job number, so entries expire by age without being erased.
 */
#include "protocol/Link2ConfirmedPages.h"

namespace tavlik::link2 {

void ConfirmedPages::BeginJob(int opens)
{
    if (opens != opens_)
        Forget();
    opens_ = opens;
    ++job_;
}

void ConfirmedPages::Holds(int page, std::uint32_t crc)
{
    if (page < 0)
        return;
    if (std::size_t(page) >= pages_.size())
        pages_.resize(std::size_t(page) + 1);
    pages_[std::size_t(page)] = {crc, job_};
}

void ConfirmedPages::Unknown(int page)
{
    if (page >= 0 && std::size_t(page) < pages_.size())
        pages_[std::size_t(page)] = {};
}

void ConfirmedPages::Forget()
{
    pages_.clear();
}

std::optional<std::uint32_t> ConfirmedPages::Crc(int page) const
{
    if (page < 0 || std::size_t(page) >= pages_.size())
        return std::nullopt;
    // A page learned in job 5 is answered in jobs 5 and 6, not in 7. The test for a negative Job
    // matters while job_ is 0, when the age test alone would let -1 through.
    const Page& known = pages_[std::size_t(page)];
    // Only the job before: any job between may have done what this one cannot see.
    if (known.Job < 0 || known.Job < job_ - 1)
        return std::nullopt;
    return known.Crc;
}

} // namespace tavlik::link2
