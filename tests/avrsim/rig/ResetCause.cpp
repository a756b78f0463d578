#include "ResetCause.h"

extern "C" {
#include <sim_cycle_timers.h>
}

#include <cstring>

namespace tavlik::avrsim {
namespace {

constexpr avr_io_addr_t kMcusr = 0x54; // on every part the rig runs

struct NamedKind {
    std::string_view Name;
    ResetKind Kind;
    std::uint8_t Flag;
};
constexpr NamedKind kKinds[] = {
    {"power-on", ResetKind::PowerOn, 1 << 0},  // PORF
    {"external", ResetKind::External, 1 << 1}, // EXTRF
    {"brown-out", ResetKind::BrownOut, 1 << 2}, // BORF
    {"watchdog", ResetKind::Watchdog, 1 << 3}, // WDRF
};

std::uint8_t FlagOf(ResetKind kind)
{
    for (const NamedKind& each : kKinds)
        if (each.Kind == kind)
            return each.Flag;
    return 0;
}

} // namespace

std::optional<ResetKind> ResetKindNamed(std::string_view name)
{
    for (const NamedKind& each : kKinds)
        if (each.Name == name)
            return each.Kind;
    return std::nullopt;
}

std::string ResetKindNames()
{
    std::string names;
    for (const NamedKind& each : kKinds)
        names += (names.empty() ? "" : ", ") + std::string(each.Name);
    return names;
}

ResetCause::ResetCause(avr_t* avr, ResetKind first) : avr_(avr)
{
    module_.Io.kind = "tavlik-reset-cause";
    module_.Io.reset = OnReset;
    module_.Owner = this;
    // Registered after the core's modules, its reset runs before theirs: the watchdog's
    // then adds WDRF to the flags put back here.
    avr_register_io(avr, &module_.Io);
    mcusrWrite_ = ReplaceWrite(avr, kMcusr, WriteMcusr, this);
    flags_ = FlagOf(first);
    avr->data[kMcusr] = flags_;
}

void ResetCause::Reset(ResetKind kind)
{
    if (kind == ResetKind::PowerOn) {
        flags_ = 0;
        // SRAM holds no marker of an earlier run after a power cycle.
        std::memset(avr_->data + avr_->ioend + 1, 0xA5, avr_->ramend - avr_->ioend);
    }
    avr_reset(avr_);
    flags_ |= FlagOf(kind);
    avr_->data[kMcusr] = flags_;
}

void ResetCause::OnReset(avr_io_t* io)
{
    ResetCause* self = reinterpret_cast<Module*>(io)->Owner;
    self->avr_->data[kMcusr] = self->flags_;
    // The core's own modules add their flag after this; take it in once they have.
    avr_cycle_timer_register(self->avr_, 1, TakeFlags, self);
}

avr_cycle_count_t ResetCause::TakeFlags(avr_t* avr, avr_cycle_count_t, void* param)
{
    static_cast<ResetCause*>(param)->flags_ = avr->data[kMcusr];
    return 0;
}

void ResetCause::WriteMcusr(avr_t* avr, avr_io_addr_t address, std::uint8_t value, void* param)
{
    auto* self = static_cast<ResetCause*>(param);
    self->mcusrWrite_(avr, address, value);
    self->flags_ = avr->data[address];
}

} // namespace tavlik::avrsim
