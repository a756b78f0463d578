#pragma once
// Resets of the core as the part's MCUSR records them. simavr clears MCUSR with every
// reset and sets only the flag of the last one (PORF at the start, WDRF after the
// watchdog); the part keeps the flags until the program clears them, and a power-on
// reset leaves PORF alone. The rig also resets the core when told to (an external
// reset, a brown-out, the watchdog, a power cycle).

#include "IoHooks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlik::avrsim {

enum class ResetKind { PowerOn, External, BrownOut, Watchdog };

std::optional<ResetKind> ResetKindNamed(std::string_view name);
// "power-on, external, brown-out, watchdog"
std::string ResetKindNames();

class ResetCause {
public:
    // Replaces simavr's start-up PORF with the flag of first.
    ResetCause(avr_t* avr, ResetKind first);
    ResetCause(const ResetCause&) = delete;
    ResetCause& operator=(const ResetCause&) = delete;

    // Between two instructions only.
    void Reset(ResetKind kind);

private:
    struct Module {
        avr_io_t Io;
        ResetCause* Owner;
    };
    static void OnReset(avr_io_t* io);
    static void WriteMcusr(avr_t* avr, avr_io_addr_t address, std::uint8_t value, void* self);
    static avr_cycle_count_t TakeFlags(avr_t* avr, avr_cycle_count_t when, void* self);

    avr_t* avr_;
    Module module_{};
    WriteHandler mcusrWrite_;
    std::uint8_t flags_ = 0; // MCUSR as the part would hold it
};

} // namespace tavlik::avrsim
