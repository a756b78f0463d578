#include "protocol/AutoLoader.h"

#include "protocol/CommandFrame.h"
#include "protocol/Link2FrameLink.h"

#include <utility>

namespace tavlik {

AutoLoader::AutoLoader(BootLink& link, AutoLoaderSettings settings, const Part& part)
    : link_(link), settings_(settings), classic_(link, part), link2_(link, classic_, settings.JobBaud), active_(&classic_)
{
}

bool AutoLoader::Begin(const LoaderLog& log, std::string& error)
{
    active_ = &classic_;
    const bool classicJob = std::exchange(classicJob_, false); // planned for this job only
    if (settings_.Protocol == ProtocolChoice::Classic || classicJob)
        return classic_.Begin(log, error);
    // Start, length, command, status, the identity, CRC.
    constexpr int kIdentityReplySize = int(link2::kHeaderSize + 2 + link2::kIdentitySize + link2::kCrcSize);
    std::vector<std::uint8_t> drained =
        link_.DrainAfter(link2::RequestFrame(link2::Command::Identify), kIdentityReplySize);
    // A reply that has begun is waited for to its end (a server between may pass it on
    // in pieces); a classic loader sends none, so its jobs never wait here.
    const std::int64_t giveUpAt = LinkNowMicros(link_.Port()) + link2::kReplyMarginMicros;
    while (link2::MayContinueToIdentity(drained) && LinkNowMicros(link_.Port()) < giveUpAt) {
        std::uint8_t more[64];
        const int n = link_.Port().ReadPending(more, sizeof more, giveUpAt - LinkNowMicros(link_.Port()));
        if (n <= 0)
            break;
        drained.insert(drained.end(), more, more + n);
    }
    if (const std::optional<link2::Identity> identity = link2::FindIdentity(drained)) {
        link2_.Adopt(*identity);
        active_ = &link2_;
        log("Protocol: Link 2\r\n");
        return link2_.Begin(log, error);
    }
    return classic_.Begin(log, error);
}

bool ParseProtocolChoice(std::string_view text, ProtocolChoice& choice)
{
    if (text == "auto")
        choice = ProtocolChoice::Auto;
    else if (text == "classic")
        choice = ProtocolChoice::Classic;
    else
        return false;
    return true;
}

} // namespace tavlik
