#pragma once
// optiboot behind the loader boundary: the loader of the Uno, the Nano and the Pro
// Mini, STK500 version 1, chosen as "arduino" (avrdude's name for it). It programs
// flash only: the EEPROM requests of the protocol would program flash on optiboot,
// and its universal command answers 0, so neither EEPROM nor fuses are offered.

#include "protocol/Stk500v1.h"
#include "protocol/StkLoader.h"

#include <array>
#include <optional>

namespace tavlik {

class ArduinoLoader final : public StkLoader {
public:
    ArduinoLoader(CRs232& port, std::function<void(const std::string&)> report, StkLoaderSettings settings);

    std::string_view Name() const override { return "arduino (optiboot, STK500v1)"; }
    std::string_view OptionName() const override { return "arduino"; }
    Abilities Can() const override;
    int EepromBlockSize() const override { return 16; } // never asked for: no EEPROM

    // Boot: optiboot's version; program: the last two bytes of the application area,
    // where our own loader keeps it too.
    bool ReadVersion(std::array<std::uint8_t, 4>& version, std::string& error) override;
    bool WritePage(int page, std::span<const std::uint8_t> data, std::string& error) override;
    bool ReadPage(int page, std::span<std::uint8_t> data, std::string& error) override;
    bool StartProgram(std::string& error) override;

private:
    bool Synchronise(std::int64_t withinMicros, std::string& error) override;
    bool ReadSignature(Signature& signature, std::string& error) override;
    std::string Describe() override;
    int OwnSectionStart(const Part& part) const override;
    std::int64_t SessionMicros() const override;
    void SessionStarted(bool afterReset) override;

    // Reads count bytes at byteAddress, loading the address only where the loader's
    // own does not stand already.
    bool ReadFlashAt(std::uint32_t byteAddress, std::span<std::uint8_t> data, std::string& error);

    Stk500v1Link stk_;
    // Where the loader's address stands after the last read; none after a write.
    std::optional<std::uint32_t> loaderAddress_;
    // A read takes two pages where it can; the second waits here for its request.
    std::optional<int> readAheadPage_;
    std::array<std::uint8_t, 256> readAhead_{};
};

} // namespace tavlik
