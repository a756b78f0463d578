#include "protocol/BoardLoaders.h"

#include "parts/PartTable.h"
#include "protocol/ArduinoLoader.h"
#include "protocol/WiringLoader.h"

#include <utility>

namespace tavlik {
namespace {

// Where no loader answered: every job ends at its Begin with the text that says so.
class UnansweredLoader final : public BootLoader {
public:
    explicit UnansweredLoader(const std::string& why) : why_(why) {}

    std::string_view Name() const override { return "auto"; }
    Abilities Can() const override
    {
        // Every job gets as far as Begin, which says why it cannot run.
        return {Ability::ReadVersion, Ability::WriteFlash, Ability::ReadFlash,  Ability::WriteEeprom,
                Ability::ReadEeprom,  Ability::ReadFuses,  Ability::WriteLock, Ability::StartProgram,
                Ability::PageBuffer};
    }
    bool Begin(const LoaderLog&, std::string& error) override
    {
        error = why_;
        return false;
    }
    void End(const LoaderLog&) override {}
    const Part& Target() const override { return kClassicPart; }
    bool TargetKnown() const override { return false; }
    int EepromBlockSize() const override { return kEepromBlockSize; }
    bool ReadVersion(std::array<std::uint8_t, 4>&, std::string& error) override { return Begin({}, error); }
    bool WritePage(int, std::span<const std::uint8_t>, std::string& error) override { return Begin({}, error); }
    bool ReadPage(int, std::span<std::uint8_t>, std::string& error) override { return Begin({}, error); }

private:
    const std::string& why_;
};

std::unique_ptr<StkLoader> MakeStk(LoaderKind kind, CRs232& port, std::function<void(const std::string&)> report,
                                   const StkLoaderSettings& settings)
{
    if (kind == LoaderKind::Wiring)
        return std::make_unique<WiringLoader>(port, std::move(report), settings);
    return std::make_unique<ArduinoLoader>(port, std::move(report), settings);
}

} // namespace

BoardLoaders::BoardLoaders(LoaderKind kind, ClassicLink& link, std::function<void(const std::string&)> report,
                           const StkLoaderSettings& settings, const OwnLoaderSettings& own)
    : kind_(kind), link_(link), own_(own)
{
    if (kind == LoaderKind::Arduino || kind == LoaderKind::Wiring) {
        stk_ = MakeStk(kind, link.Port(), std::move(report), settings);
        current_ = stk_.get();
        return;
    }
    // The part the classic commands work on; Link 2 learns it from the loader.
    classic_ = std::make_unique<ClassicLoader>(link, settings.ExpectedPart != nullptr ? *settings.ExpectedPart
                                                                                      : kClassicPart);
    link2_ = std::make_unique<Link2Loader>(link, own.JobBaud);
    current_ = classic_.get();
    if (kind != LoaderKind::Auto)
        return;
    // The Arduino boards' loaders speak their own rate, whatever the profile holds.
    StkLoaderSettings stk = settings;
    stk.Baud = kArduinoLoaderBaud;
    stk_ = MakeStk(LoaderKind::Arduino, link.Port(), report, stk);
    other_ = MakeStk(LoaderKind::Wiring, link.Port(), report, stk);
    DetectionSettings detection;
    detection.Reset = settings.Reset;
    // The time the user gives a loader to answer beyond an STK500 loader's own (--wait).
    if (settings.SyncMicros > StkLoaderSettings{}.SyncMicros)
        detection.RetryMicros = settings.SyncMicros;
    detector_ = std::make_unique<LoaderDetector>(link.Port(), std::move(report), detection);
    unanswered_ = std::make_unique<UnansweredLoader>(noAnswer_);
    current_ = unanswered_.get();
}

BoardLoaders::~BoardLoaders() = default;

LoaderKind BoardLoaders::CurrentKind() const
{
    if (kind_ != LoaderKind::Auto)
        return kind_;
    if (!found_)
        return LoaderKind::Auto;
    return found_->Kind;
}

BootLoader& BoardLoaders::Detected(Abilities needs, const LoaderLog& log)
{
    CRs232& port = link_.Port();
    if (found_ && foundAtOpen_ == port.Opens()) {
        // Found already on this opening of the port: its loader serves as if chosen.
        if (found_->Kind == LoaderKind::Classic)
            return Own(needs, log);
        return *current_;
    }
    found_ = detector_->Detect(noAnswer_);
    foundAtOpen_ = port.Opens();
    if (!found_)
        return *unanswered_;
    switch (found_->Kind) {
    case LoaderKind::Arduino:
    case LoaderKind::Wiring: {
        StkLoader& stk = found_->Kind == LoaderKind::Arduino ? *stk_ : *other_;
        if (found_->InSync)
            stk.FoundListening(found_->BoardReset);
        return stk;
    }
    case LoaderKind::Classic:
    case LoaderKind::Auto:
        break;
    }
    if (found_->Link2 && own_.Protocol != ProtocolChoice::Classic && !needs.Has(Ability::PageBuffer)) {
        link2_->Adopt(*found_->Identity);
        log("Protocol: Link 2\r\n");
        return *link2_;
    }
    // Our loader without Link 2 is known to be classic until the port is reset.
    if (!found_->Link2)
        classicOnProbeAtOpen_ = port.Opens();
    return *classic_;
}

BootLoader& BoardLoaders::ForJob(Abilities needs, const LoaderLog& log, bool mayProbe)
{
    if (kind_ == LoaderKind::Auto)
        return Serving(Detected(needs, log));
    if (!link2_)
        return *current_;
    return Serving(Own(needs, log, mayProbe));
}

BootLoader& BoardLoaders::Serving(BootLoader& chosen)
{
    current_ = &chosen;
    if (link2_ && current_ != link2_.get())
        link2_->ForgetConfirmedPages();
    return *current_;
}

BootLoader& BoardLoaders::Own(Abilities needs, const LoaderLog& log, bool mayProbe)
{
    const bool classicOnly =
        own_.Protocol == ProtocolChoice::Classic || needs.Has(Ability::PageBuffer) || !mayProbe;
    // A loader that left the probe unanswered on this opening of the port, with no
    // reset since, is the same classic loader at the next job: it is not asked again.
    const bool knownClassic = classicOnProbeAtOpen_ == link_.Port().Opens();
    if (classicOnly || knownClassic) {
        current_ = classic_.get();
        return *current_;
    }
    current_ = &link2_->Probe(*classic_, log);
    classicOnProbeAtOpen_ = current_ == classic_.get() ? link_.Port().Opens() : -1;
    return *current_;
}

} // namespace tavlik
