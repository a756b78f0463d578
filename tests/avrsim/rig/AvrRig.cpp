#include "AvrRig.h"

#include "ControlSocket.h"
#include "FirmwareFile.h"
#include "LineRateInput.h"
#include "PseudoTerminalLine.h"
#include "ResetCause.h"
#include "RigPart.h"
#include "SelfProgramming.h"

extern "C" {
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_io.h>
#include <sim_irq.h>
#include <sim_time.h>
}

#include <chrono>
#include <sstream>
#include <thread>

namespace tavlik::avrsim {
namespace {

struct SentTo {
    PseudoTerminalLine* Line;
    const std::unique_ptr<LineRateInput>* Input;
};

// A host whose end runs another rate or frame gets noise, which its receiver drops.
void OnCoreSent(avr_irq_t*, std::uint32_t value, void* param)
{
    const auto* to = static_cast<SentTo*>(param);
    if (*to->Input && !(*to->Input)->HostUnderstands(to->Line->Frame()))
        return;
    to->Line->Send(std::uint8_t(value));
}

} // namespace

struct AvrRig::Parts {
    PseudoTerminalLine Line;
    std::unique_ptr<LineRateInput> Input;
    std::unique_ptr<SelfProgramming> Chip;
    std::unique_ptr<ResetCause> Resets;
    ControlSocket Control;
    SentTo Sent{&Line, &Input};
};

AvrRig::AvrRig() : parts_(std::make_unique<Parts>()) {}

AvrRig::~AvrRig() = default;

bool AvrRig::Start(const RigOptions& options, std::string& error)
{
    options_ = options;
    const RigPart& part = *FindRigPart(options.Mcu);
    avr_ = avr_make_mcu_by_name(std::string(part.Name).c_str());
    if (avr_ == nullptr) {
        error = "simavr has no " + options.Mcu + " core";
        return false;
    }
    avr_init(avr_);
    // simavr logs every invalid opcode, such as each erased word a chip runs through on
    // its way to the boot section; the rig says itself what went wrong.
    avr_->log = LOG_NONE;
    avr_->frequency = options.Frequency;
    std::uint32_t start = 0;
    if (!options.Application.empty() && !LoadFlashFile(avr_, options.Application, part.FlashSize, start, error))
        return false;
    if (!LoadFlashFile(avr_, options.Loader, part.FlashSize, start, error))
        return false;
    // What the BOOTRST fuse does on the part; simavr does not apply fuses itself.
    avr_->reset_pc = start;
    avr_->pc = start;
    ChipSettings chip = options.Chip;
    std::uint8_t bootSize = 0;
    if (!options.HighFuseGiven && BootSizeBitsFor(part, start, bootSize))
        chip.HighFuse = std::uint8_t(0xD8 | bootSize); // BOOTRST programmed
    else if (!options.HighFuseGiven)
        chip.HighFuse = 0xD8;

    if (!parts_->Line.Open(!options.ResetOnOpen, error))
        return false;
    avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), OnCoreSent, &parts_->Sent);
    parts_->Input = std::make_unique<LineRateInput>(
        avr_, options.DeepReceiveBuffer ? LineRateInput::Buffer::Deep : LineRateInput::Buffer::Chip,
        RxPin{part.RxPort, 0}, options.HonourHostLine);
    parts_->Chip = std::make_unique<SelfProgramming>(avr_, part, chip);
    parts_->Resets = std::make_unique<ResetCause>(avr_, options.StartAfter);
    // By default the simulated USART sleeps on every status poll, which slows a polling
    // loader by orders of magnitude.
    std::uint32_t flags = 0;
    avr_ioctl(avr_, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~std::uint32_t(AVR_UART_FLAG_POLL_SLEEP | AVR_UART_FLAG_STDIO);
    avr_ioctl(avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    return options.ControlPath.empty() || parts_->Control.Listen(options.ControlPath, error);
}

std::string AvrRig::TerminalPath() const
{
    return parts_->Line.SlavePath();
}

std::optional<std::string> AvrRig::Answer(const std::string& request)
{
    std::istringstream in(request);
    std::string verb;
    std::string first;
    std::string second;
    in >> verb >> first >> second;
    const auto number = [](const std::string& text) { return ParseRigNumber(text); };
    if (verb == "reset") {
        const auto kind = ResetKindNamed(first);
        if (!kind)
            return "error: no such reset: " + first + " (" + ResetKindNames() + ")";
        parts_->Resets->Reset(*kind);
        return "ok";
    }
    if (verb == "line-error") {
        const auto index = number(first);
        const auto error = LineErrorNamed(second);
        if (!index || !error)
            return "error: line-error N framing|parity|overrun";
        parts_->Input->InjectError(*index, *error);
        return "ok";
    }
    if (verb == "received")
        return std::to_string(parts_->Input->Received());
    if (verb == "overruns")
        return std::to_string(parts_->Input->Overruns());
    if (verb == "burst") {
        const auto count = number(first);
        if (!count)
            return "error: burst N";
        parts_->Input->HoldFor(*count);
        return "ok";
    }
    if (verb == "quiet") {
        const auto millis = number(first);
        if (!millis)
            return "error: quiet MS";
        const auto quiet = parts_->Input->QuietCycles();
        if (!quiet || *quiet < avr_usec_to_cycles(avr_, *millis * 1000))
            return std::nullopt;
        return "ok";
    }
    if (verb == "flash") {
        const auto address = number(first);
        const auto count = number(second);
        if (!address || !count || std::uint64_t(*address) + *count > std::uint64_t(avr_->flashend) + 1)
            return "error: flash ADDRESS COUNT, within the part's flash";
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(2 * *count);
        for (std::uint32_t i = 0; i < *count; ++i) {
            hex += kDigits[avr_->flash[*address + i] >> 4];
            hex += kDigits[avr_->flash[*address + i] & 15];
        }
        return hex;
    }
    if (verb == "lock") {
        if (first.empty()) {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02X", parts_->Chip->Lock());
            return text;
        }
        const auto lock = number(first);
        if (!lock || *lock > 0xFF)
            return "error: lock [BYTE]";
        parts_->Chip->SetLock(std::uint8_t(*lock));
        return "ok";
    }
    if (verb == "violations")
        return std::to_string(parts_->Chip->Violations());
    if (verb == "output-character-cycles")
        return std::to_string(parts_->Input->OutputCharacterCycles());
    return "error: unknown request: " + request;
}

bool AvrRig::Run(RigSignals& signals, std::string& error)
{
    using Clock = std::chrono::steady_clock;
    // Simulated time since this point may not run ahead of the clock.
    Clock::time_point since = Clock::now();
    avr_cycle_count_t sinceCycle = avr_->cycle;
    // Checking the clock after every instruction would cost more than the instruction.
    constexpr int kStepsBetweenChecks = 2048;
    const ControlSocket::Answer answer = [this](const std::string& request) { return Answer(request); };
    const auto takeFromHost = [this](std::uint8_t byte) { parts_->Input->FromHost(byte, parts_->Line.Frame()); };
    Clock::time_point nextControl = since;
    for (;;) {
        const bool waiting = parts_->Input->Waiting();
        for (int i = 0; i < kStepsBetweenChecks && !waiting; ++i) {
            const int state = avr_run(avr_);
            if (state == cpu_Done || state == cpu_Crashed) {
                error = state == cpu_Crashed ? "the simulated core crashed" : "the simulated core stopped";
                return false;
            }
        }
        if (signals.Stop)
            return true;
        // A host that opens the line resets the board before its first byte comes in.
        if (parts_->Line.HostOpened()) {
            parts_->Input->Clear();
            parts_->Resets->Reset(ResetKind::External);
        }
        parts_->Line.Receive(takeFromHost);
        parts_->Line.Transmit();
        parts_->Input->Service();
        while (signals.Corrupt > 0 && options_.CorruptAddress) {
            avr_->flash[*options_.CorruptAddress] ^= 0xFF;
            signals.Corrupt = signals.Corrupt - 1;
        }
        const Clock::time_point now = Clock::now();
        if (now >= nextControl) {
            parts_->Line.RefreshFrame();
            parts_->Control.Service(answer);
            nextControl = now + std::chrono::microseconds(200);
        }
        if (waiting) {
            // The host owes bytes of a burst: simulated time stands still meanwhile.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            since = Clock::now();
            sinceCycle = avr_->cycle;
            continue;
        }
        if (options_.Pace) {
            const auto simulated = std::chrono::nanoseconds(avr_cycles_to_nsec(avr_, avr_->cycle - sinceCycle));
            const auto ahead = simulated - (now - since);
            if (ahead > std::chrono::milliseconds(1)) {
                std::this_thread::sleep_for(ahead);
            } else if (ahead < -std::chrono::milliseconds(2)) {
                // Behind, on a busy machine: the chip was slow for a while, and must not
                // race to catch up, or a burst of bytes would cross the line too fast.
                since = now;
                sinceCycle = avr_->cycle;
            }
        }
    }
}

} // namespace tavlik::avrsim
