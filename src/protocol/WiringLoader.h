#pragma once
// The Arduino Mega 2560's stock loader behind the loader boundary: STK500 version 2,
// chosen as "wiring" (avrdude's name for it). It writes flash and EEPROM, reads fuses
// and the lock byte and programs the lock's boot bits. Two ways of its own shape the
// host: each flash write erases the next page of the loader's own count from 0 on
// (not the page written), up to 16 KB below the top of the flash; and an EEPROM read
// starts at twice the address loaded. The host keeps count of both, so that every
// page written is erased first and every block comes from where it was asked for.

#include "protocol/Stk500v2.h"
#include "protocol/StkLoader.h"

#include <optional>

namespace tavlik {

class WiringLoader final : public StkLoader {
public:
    WiringLoader(CRs232& port, std::function<void(const std::string&)> report, StkLoaderSettings settings);

    std::string_view Name() const override { return "wiring (STK500v2)"; }
    std::string_view OptionName() const override { return "wiring"; }
    Abilities Can() const override;
    int EepromBlockSize() const override { return 256; }

    // Boot: the loader's software version; program: the last two bytes of the
    // application area, where our own loader keeps it too.
    bool ReadVersion(std::array<std::uint8_t, 4>& version, std::string& error) override;
    // Pages the loader's count has not reached yet, below the one asked for, are
    // read and written again as they were, so that the count reaches it.
    bool WritePage(int page, std::span<const std::uint8_t> data, std::string& error) override;
    bool ReadPage(int page, std::span<std::uint8_t> data, std::string& error) override;
    bool WriteEeprom(int address, std::span<const std::uint8_t> data, std::string& error) override;
    bool ReadEeprom(int address, std::span<std::uint8_t> data, std::string& error) override;
    bool ReadFuseBytes(std::array<std::uint8_t, 4>& fuses, std::string& error) override;
    bool WriteLockBits(std::uint8_t lock, std::string& error) override;
    bool StartProgram(std::string& error) override;

private:
    bool Synchronise(std::int64_t withinMicros, std::string& error) override;
    bool ReadSignature(Signature& signature, std::string& error) override;
    std::string Describe() override;
    int OwnSectionStart(const Part& part) const override;
    std::int64_t SessionMicros() const override;
    void SessionStarted(bool afterReset) override;

    // Brings the loader's address register to internal (its byte address) by loading
    // word, unless it stands there already.
    bool AddressAt(std::uint32_t internal, std::uint32_t word, bool extended, std::string& error);
    // Writes one page at the loader's count, which must stand at page.
    bool WriteCountedPage(int page, std::span<const std::uint8_t> data, std::string& error);
    bool ReadFlashAt(std::uint32_t byteAddress, std::span<std::uint8_t> data, std::string& error);
    bool Extended() const { return Target().FlashSize > 0x20000; }

    Stk500v2Link stk_;
    std::optional<std::uint32_t> address_;  // the loader's own byte address; none: unknown
    std::optional<int> nextErasedPage_;      // the page its next flash write erases
};

} // namespace tavlik
