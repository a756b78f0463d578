#pragma once
// The USART of an emulated AVR boot loader, as the loader sees it: what the host sends
// waits in the receiver (two characters in its buffer and one in the shift register)
// while the loader is busy, and a fourth is lost, as on the chip; what the loader sends
// goes out one character time after the other at the loader's own rate, 8N1.

#include "line/CharacterTime.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace tavlik::emulator {

class LoaderUart {
public:
    // The rate the loader's USART really runs at (115200 at 16 MHz is 117,647 with U2X).
    explicit LoaderUart(int loaderBaud);

    // The host's settings. A rate more than 4 % away from the loader's, or a parity bit,
    // and the loader reads garbage: every byte is lost.
    void SetHostLine(int baudRate, int parity, int stopBits);
    bool HostLineMatches() const { return hostMatches_; }
    // count characters at the loader's rate, 8N1.
    std::int64_t TransferTime(std::int64_t count) const { return TransferMicros(count, frame_); }

    // A byte from the host complete at arrivalMicros, for a loader that next reads the
    // receiver at readyMicros: when the loader takes it, or nothing when it is lost.
    std::optional<std::int64_t> Take(std::int64_t arrivalMicros, std::int64_t readyMicros);
    // Puts bytes on the line, the first one character time after readyMicros (no
    // earlier than the line is free). Returns when the last one has arrived.
    std::int64_t Send(std::span<const std::uint8_t> bytes, std::int64_t readyMicros);
    // A reset: the receiver forgets what waited, and what had not left yet is dropped.
    void Reset(std::int64_t atMicros);

    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) const;
    void Pop();

private:
    struct TimedByte {
        std::uint8_t Byte;
        std::int64_t ArrivalMicros;
    };

    LineFrame frame_;
    int loaderBaud_;
    bool hostMatches_ = true;
    std::deque<std::int64_t> waitingTakenAt_; // bytes received, not yet taken by the loader
    std::deque<TimedByte> outgoing_;
    std::int64_t lineFreeMicros_ = 0;
};

} // namespace tavlik::emulator
