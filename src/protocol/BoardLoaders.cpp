#include "protocol/BoardLoaders.h"

#include "parts/PartTable.h"
#include "protocol/ArduinoLoader.h"
#include "protocol/WiringLoader.h"

#include <utility>

namespace tavlik {

BoardLoaders::BoardLoaders(LoaderKind kind, BootLink& link, std::function<void(const std::string&)> report,
                           const StkLoaderSettings& settings, const OwnLoaderSettings& own)
    : own_(own)
{
    switch (kind) {
    case LoaderKind::Arduino:
        stk_ = std::make_unique<ArduinoLoader>(link, std::move(report), settings);
        current_ = stk_.get();
        return;
    case LoaderKind::Wiring:
        stk_ = std::make_unique<WiringLoader>(link, std::move(report), settings);
        current_ = stk_.get();
        return;
    case LoaderKind::Classic:
        break;
    }
    // The part the classic commands work on; Link 2 learns it from the loader.
    classic_ = std::make_unique<ClassicLoader>(link, settings.ExpectedPart != nullptr ? *settings.ExpectedPart
                                                                                      : kClassicPart);
    link2_ = std::make_unique<Link2Loader>(link, *classic_, own.JobBaud);
    current_ = classic_.get();
}

BootLoader& BoardLoaders::ForJob(Abilities needs, const LoaderLog& log)
{
    if (!link2_)
        return *current_;
    const bool classicOnly = own_.Protocol == ProtocolChoice::Classic || needs.Has(Ability::PageBuffer);
    current_ = classicOnly ? classic_.get() : &link2_->Probe(*classic_, log);
    return *current_;
}

} // namespace tavlik
