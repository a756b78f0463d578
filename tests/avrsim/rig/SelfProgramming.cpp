#include "SelfProgramming.h"

extern "C" {
#include <avr_flash.h>
#include <sim_cycle_timers.h>
#include <sim_time.h>
}

#include <cstdio>

namespace tavlik::avrsim {
namespace {

// The same data-space addresses on every part the rig runs.
constexpr avr_io_addr_t kSpmcsr = 0x57;
constexpr avr_io_addr_t kEecr = 0x3F;

constexpr std::uint8_t kSpmen = 1 << 0;
constexpr std::uint8_t kPgers = 1 << 1;
constexpr std::uint8_t kPgwrt = 1 << 2;
constexpr std::uint8_t kBlbset = 1 << 3;
constexpr std::uint8_t kRwwsre = 1 << 4;
constexpr std::uint8_t kSigrd = 1 << 5;
constexpr std::uint8_t kRwwsb = 1 << 6;
constexpr std::uint8_t kCommandBits = 0x3F;

constexpr std::uint8_t kEere = 1 << 0;
constexpr std::uint8_t kEepe = 1 << 1;
constexpr std::uint8_t kEempe = 1 << 2;

// Boot lock bits in the lock byte: 0 = programmed.
constexpr std::uint8_t kBlb01 = 1 << 2; // SPM may not write the application section
constexpr std::uint8_t kBlb11 = 1 << 4; // SPM may not write the boot section
// The lock-bit write programs only bits 5..2; the others of R0 are ones.
constexpr std::uint8_t kNotWritableBySpm = 0xC3;

// The Z pointer of the LPM or SPM at hand, with RAMPZ where the part has it.
std::uint32_t ZPointer(avr_t* avr)
{
    std::uint32_t z = avr->data[R_ZL] | std::uint32_t(avr->data[R_ZH]) << 8;
    if (avr->rampz)
        z |= std::uint32_t(avr->data[avr->rampz]) << 16;
    return z;
}

} // namespace

SelfProgramming::SelfProgramming(avr_t* avr, const RigPart& part, const ChipSettings& settings)
    : avr_(avr), part_(part), settings_(settings),
      bootStart_(part.FlashSize - BootSectionBytes(part, settings.HighFuse)),
      readWhileWriteEnd_(part.FlashSize - BootSectionBytes(part, 0x00))
{
    module_.Io.kind = "tavlik-self-programming";
    module_.Io.ioctl = OnIoctl;
    module_.Io.reset = OnReset;
    module_.Owner = this;
    // Registered last, it is asked first: it sees every SPM before the flash module.
    avr_register_io(avr, &module_.Io);
    ReplaceRead(avr, kSpmcsr, ReadSpmcsr, this);
    flashWrite_ = ReplaceWrite(avr, kSpmcsr, WriteSpmcsr, this);
    ReplaceRead(avr, kEecr, ReadEecr, this);
    eepromWrite_ = ReplaceWrite(avr, kEecr, WriteEecr, this);
}

void SelfProgramming::Violation(const char* what)
{
    ++violations_;
    std::fprintf(stderr, "tavlik-avrsim: %s (PC 0x%05X): not carried out\n", what, unsigned(avr_->pc));
}

bool SelfProgramming::Protected(std::uint32_t address) const
{
    return address >= bootStart_ ? !(settings_.Lock & kBlb11) : !(settings_.Lock & kBlb01);
}

int SelfProgramming::OnIoctl(avr_io_t* io, std::uint32_t control, void*)
{
    if (control != AVR_IOCTL_FLASH_SPM)
        return -1;
    return reinterpret_cast<Module*>(io)->Owner->Spm();
}

// -1 lets simavr's flash module carry the SPM out; 0 swallows it.
int SelfProgramming::Spm()
{
    const std::uint8_t command = avr_->data[kSpmcsr] & kCommandBits;
    if (!(command & kSpmen))
        return -1;
    const auto swallow = [this] {
        avr_->data[kSpmcsr] &= std::uint8_t(~kSpmen);
        return 0;
    };
    const bool lasting = command & (kPgers | kPgwrt | kBlbset);
    if (spmBusy_ && (lasting || (command & kRwwsre))) {
        Violation("SPM while the last one still runs");
        return swallow();
    }
    if (eepromBusy_ && lasting) {
        Violation("SPM while an EEPROM write runs");
        return swallow();
    }
    if (!lasting) {
        if (command & kRwwsre)
            readWhileWriteBusy_ = false;
        return -1;
    }
    const std::uint32_t z = ZPointer(avr_);
    if (command & kBlbset) {
        if (!settings_.IgnoreLockWrites)
            settings_.Lock &= std::uint8_t(avr_->data[0] | kNotWritableBySpm);
    } else {
        if (Protected(z)) // the datasheet: SPM is not allowed to write that section
            return swallow();
        const std::uint32_t page = z & ~(part_.PageSize - 1);
        busyPage_ = page;
        if (page < readWhileWriteEnd_)
            readWhileWriteBusy_ = true;
    }
    spmBusy_ = true;
    avr_cycle_timer_register_usec(avr_, part_.SpmMicros, EndSpm, this);
    return -1;
}

avr_cycle_count_t SelfProgramming::EndSpm(avr_t* avr, avr_cycle_count_t, void* param)
{
    auto* self = static_cast<SelfProgramming*>(param);
    self->spmBusy_ = false;
    avr->data[kSpmcsr] &= std::uint8_t(~kSpmen);
    const auto& worn = self->settings_.WornByte;
    if (worn && self->busyPage_ && (*worn & ~(self->part_.PageSize - 1)) == *self->busyPage_)
        avr->flash[*worn] &= 0xFE;
    self->busyPage_.reset();
    return 0;
}

std::uint8_t SelfProgramming::ReadSpmcsr(avr_t* avr, avr_io_addr_t address, void* param)
{
    auto* self = static_cast<SelfProgramming*>(param);
    std::uint8_t value = avr->data[address] & std::uint8_t(~kRwwsb);
    if (self->spmBusy_)
        value |= kSpmen;
    if (self->readWhileWriteBusy_)
        value |= kRwwsb;
    return value;
}

void SelfProgramming::WriteSpmcsr(avr_t* avr, avr_io_addr_t address, std::uint8_t value, void* param)
{
    auto* self = static_cast<SelfProgramming*>(param);
    self->flashWrite_(avr, address, value);
    const std::uint8_t command = value & kCommandBits;
    if (command == (kBlbset | kSpmen) || command == (kSigrd | kSpmen))
        self->ShowRowByte(command);
}

// The LPM that follows within three cycles reads a fuse, lock or signature row byte:
// the rig puts it at the flash address Z points to and restores that byte once read.
void SelfProgramming::ShowRowByte(std::uint8_t command)
{
    if (eepromBusy_) {
        Violation("fuse, lock or signature read while an EEPROM write runs");
        return;
    }
    const std::uint32_t z = ZPointer(avr_) & 0xFFFF; // LPM uses Z alone
    std::optional<std::uint8_t> shown;
    if (command & kBlbset) {
        const std::uint8_t bytes[] = {settings_.LowFuse, settings_.Lock, settings_.ExtendedFuse, settings_.HighFuse};
        if (z < 4)
            shown = bytes[z];
    } else if (z < 6 && z % 2 == 0) {
        shown = part_.Signature[z / 2];
    }
    if (!shown || showing_)
        return;
    showing_ = true;
    shownAddress_ = z;
    hiddenByte_ = avr_->flash[z];
    avr_->flash[z] = *shown;
    // After the writing instruction (1-2 cycles) and the LPM (3 cycles).
    avr_cycle_timer_register(avr_, 4, RestoreFlashByte, this);
}

avr_cycle_count_t SelfProgramming::RestoreFlashByte(avr_t* avr, avr_cycle_count_t, void* param)
{
    auto* self = static_cast<SelfProgramming*>(param);
    if (self->showing_)
        avr->flash[self->shownAddress_] = self->hiddenByte_;
    self->showing_ = false;
    return 0;
}

std::uint8_t SelfProgramming::ReadEecr(avr_t* avr, avr_io_addr_t address, void* param)
{
    auto* self = static_cast<SelfProgramming*>(param);
    return self->eepromBusy_ ? avr->data[address] | kEepe : avr->data[address] & std::uint8_t(~kEepe);
}

void SelfProgramming::WriteEecr(avr_t* avr, avr_io_addr_t address, std::uint8_t value, void* param)
{
    auto* self = static_cast<SelfProgramming*>(param);
    const bool starts = (avr->data[address] & kEempe) && (value & kEepe);
    if (starts && (self->eepromBusy_ || self->spmBusy_)) {
        self->Violation(self->spmBusy_ ? "EEPROM write while SPM runs" : "EEPROM write while the last one runs");
        value &= std::uint8_t(~kEepe);
    } else if ((value & kEere) && self->eepromBusy_) {
        self->Violation("EEPROM read while a write runs");
        value &= std::uint8_t(~kEere);
    }
    const bool writing = starts && (value & kEepe);
    self->eepromWrite_(avr, address, value);
    if (writing) {
        self->eepromBusy_ = true;
        avr_cycle_timer_register_usec(avr, self->part_.EepromWriteMicros, EndEepromWrite, self);
    }
}

avr_cycle_count_t SelfProgramming::EndEepromWrite(avr_t*, avr_cycle_count_t, void* param)
{
    static_cast<SelfProgramming*>(param)->eepromBusy_ = false;
    return 0;
}

// A reset ends whatever ran (simavr drops the cycle timers with it).
void SelfProgramming::OnReset(avr_io_t* io)
{
    SelfProgramming* self = reinterpret_cast<Module*>(io)->Owner;
    if (self->showing_)
        self->avr_->flash[self->shownAddress_] = self->hiddenByte_;
    self->showing_ = false;
    self->spmBusy_ = false;
    self->readWhileWriteBusy_ = false;
    self->eepromBusy_ = false;
    self->busyPage_.reset();
}

} // namespace tavlik::avrsim
