/*
 * Sums up what a link test learned about a loader as a record, and that record as one line of
 * text. FactsOf draws on the loaders and the port; FactsLine needs nothing but the record. The
 * faster rates are worked out from the clock in the loader's identity.
 */
#include "protocol/LoaderFacts.h"

#include "parts/PartTable.h"

#include <cstdio>

namespace tavlik {
namespace {

// Rates a host's adapter commonly makes, above the board's.
constexpr int kJobRates[] = {230400, 250000, 460800, 500000, 921600, 1000000, 1152000, 2000000};
// The most a rate may be off for Link 2 to switch to it (1/100 %).
constexpr int kMostRateError = 200;

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return text;
}

} // namespace

// Only the first two elements of versions are used, as major and minor: 2 and 0 give "2.0".
LoaderFacts FactsOf(const BoardLoaders& loaders, const CRs232& port, const std::array<std::uint8_t, 4>& versions)
{
    LoaderFacts facts;
    const BootLoader& loader = loaders.Current();
    facts.Family = std::string(loader.Name());
    facts.Version = std::to_string(versions[0]) + "." + std::to_string(versions[1]);
    if (loaders.TellsPart() && loader.TargetKnown())
        facts.Target = loader.Target();
    // The rate at which detection found the loader comes first; without a detection the port's own
    // setting is told.
    facts.Baud = loaders.Found() ? loaders.Found()->Baud : port.Dcb.BaudRate;
    if (const Link2Loader* link2 = loaders.ServingLink2(); link2 && link2->Identity().Has(link2::kRateSwitch)) {
        for (const int rate : kJobRates) {
            // RateFor may give nothing for a clock and rate. A rate is listed when it is above
            // facts.Baud and at most 200 hundredths of a percent off, so 2 %. At 250000 baud,
            // 230400 and 250000 itself drop out.
            const std::optional<link2::RateSetting> setting = link2::RateFor(link2->Identity().ClockHz, rate);
            if (rate > facts.Baud && setting && setting->ErrorBasisPoints <= kMostRateError)
                facts.FasterRates.push_back(rate);
        }
    }
    return facts;
}

std::string FactsLine(const LoaderFacts& facts)
{
    std::string line = facts.Family + " " + facts.Version + ", ";
    if (facts.Target) {
        const Part& part = *facts.Target;
        line += std::string(part.Name) + " (signature " + SignatureText(part.DeviceSignature) + "): flash " + std::to_string(part.FlashSize) +
                " bytes in " + std::to_string(part.PageSize) + "-byte pages, boot section at " + Hex(part.BootStart) +
                ", EEPROM " + std::to_string(part.EepromSize) + " bytes";
    } else {
        line += "part not told (the classic commands cannot say it)";
    }
    line += "; at " + std::to_string(facts.Baud) + " baud";
    if (!facts.FasterRates.empty()) {
        line += "; faster rates for a job:";
        for (std::size_t i = 0; i < facts.FasterRates.size(); ++i)
            line += (i == 0 ? " " : ", ") + std::to_string(facts.FasterRates[i]);
    }
    return line;
}

} // namespace tavlik
