#pragma once
// What simavr leaves out of self-programming and the EEPROM, made as the datasheets
// describe it:
// - page erase, page write and the lock-bit write take their time: SPMEN (and RWWSB,
//   for the read-while-write section) stay set until they end; the flash itself changes
//   at the SPM instruction;
// - the fuse, lock and signature bytes read by LPM after BLBSET or SIGRD are the rig's
//   values, not the flash bytes simavr returns;
// - the lock-bit write programs the rig's boot lock bits, and SPM cannot erase or write
//   a section that they protect (the read protection of LPM is not made);
// - an EEPROM write takes its time with EEPE set;
// - an EEPROM write or SPM started while the other runs, which the datasheet forbids,
//   is not carried out and counted as a violation (and told on stderr);
// - optionally one worn flash byte whose bit 0 no longer erases.

#include "RigPart.h"

#include "IoHooks.h"

#include <cstdint>
#include <optional>

namespace tavlik::avrsim {

struct ChipSettings {
    std::uint8_t LowFuse = 0xFF;
    std::uint8_t HighFuse = 0xFF;
    std::uint8_t ExtendedFuse = 0xFF;
    std::uint8_t Lock = 0xFF;
    bool IgnoreLockWrites = false; // as simavr itself does, for a loader's check of it
    std::optional<std::uint32_t> WornByte;
};

class SelfProgramming {
public:
    // Hooks into avr's flash and EEPROM modules; to be made after avr_init.
    SelfProgramming(avr_t* avr, const RigPart& part, const ChipSettings& settings);
    SelfProgramming(const SelfProgramming&) = delete;
    SelfProgramming& operator=(const SelfProgramming&) = delete;

    std::uint8_t Lock() const { return settings_.Lock; }
    void SetLock(std::uint8_t lock) { settings_.Lock = lock; }
    unsigned Violations() const { return violations_; }

private:
    struct Module {
        avr_io_t Io;
        SelfProgramming* Owner;
    };

    static int OnIoctl(avr_io_t* io, std::uint32_t control, void* parameter);
    static void OnReset(avr_io_t* io);
    static std::uint8_t ReadSpmcsr(avr_t* avr, avr_io_addr_t address, void* self);
    static void WriteSpmcsr(avr_t* avr, avr_io_addr_t address, std::uint8_t value, void* self);
    static std::uint8_t ReadEecr(avr_t* avr, avr_io_addr_t address, void* self);
    static void WriteEecr(avr_t* avr, avr_io_addr_t address, std::uint8_t value, void* self);
    static avr_cycle_count_t EndSpm(avr_t* avr, avr_cycle_count_t when, void* self);
    static avr_cycle_count_t EndEepromWrite(avr_t* avr, avr_cycle_count_t when, void* self);
    static avr_cycle_count_t RestoreFlashByte(avr_t* avr, avr_cycle_count_t when, void* self);

    int Spm();
    bool Protected(std::uint32_t address) const;
    void ShowRowByte(std::uint8_t command);
    void Violation(const char* what);

    avr_t* avr_;
    const RigPart& part_;
    ChipSettings settings_;
    std::uint32_t bootStart_;
    std::uint32_t readWhileWriteEnd_;
    Module module_{};
    WriteHandler flashWrite_;
    WriteHandler eepromWrite_;
    bool spmBusy_ = false;
    bool readWhileWriteBusy_ = false;
    bool eepromBusy_ = false;
    std::optional<std::uint32_t> busyPage_;
    // A fuse, lock or signature byte shown at a flash address until the LPM has read it.
    std::uint32_t shownAddress_ = 0;
    std::uint8_t hiddenByte_ = 0;
    bool showing_ = false;
    unsigned violations_ = 0;
};

} // namespace tavlik::avrsim
