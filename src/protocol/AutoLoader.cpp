#include "protocol/AutoLoader.h"

namespace tavlik {

AutoLoader::AutoLoader(BootLink& link, AutoLoaderSettings settings)
    : link_(link), settings_(settings), classic_(link), link2_(link, classic_, settings.JobBaud), active_(&classic_)
{
}

bool AutoLoader::Begin(const LoaderLog& log, std::string& error)
{
    active_ = &classic_;
    if (settings_.Protocol == ProtocolChoice::Classic)
        return classic_.Begin(log, error);
    const std::vector<std::uint8_t> drained = link_.DrainAfter(link2::RequestFrame(link2::Command::Identify));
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
