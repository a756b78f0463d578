#pragma once
// The byte path of the STK500 loaders over the port object: a request goes out in one
// write, an answer is taken as it arrives, under a deadline that follows the line's
// rate and the loader's own time, so that no fixed wait slows a page down.

#include "rs232/CRs232.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavlik {

// What a late answer is allowed beyond its bytes on the wire and the loader's own time:
// a USB adapter's latency, a loaded machine.
constexpr std::int64_t kStkAnswerSlackMicros = 200'000;
// After a failed exchange, what of its answer is still on the way comes within
// kStkSettleQuietMicros; the line is waited out for kStkSettleBoundMicros at most.
constexpr std::int64_t kStkSettleQuietMicros = 100'000;
constexpr std::int64_t kStkSettleBoundMicros = 1'000'000;

// "0x1B": a byte in the loaders' texts.
std::string HexByte(std::uint8_t byte);

class StkWire {
public:
    explicit StkWire(CRs232& port) : port_(port) {}

    CRs232& Port() { return port_; }
    std::int64_t Now();
    // count characters at the port's settings.
    std::int64_t TransferMicros(std::size_t count) const;

    // One write; false when not all of it went out.
    bool Send(std::span<const std::uint8_t> bytes);
    // Takes bytes into buffer until count have come or the deadline has passed.
    // Returns how many came.
    std::size_t Receive(std::uint8_t* buffer, std::size_t count, std::int64_t deadlineMicros);
    // When an answer of answerBytes to a request of requestBytes that has just been sent
    // must be in: both on the wire, the loader's time, the slack and the port's own
    // round trip.
    std::int64_t AnswerDeadline(std::size_t requestBytes, std::size_t answerBytes, std::int64_t loaderMicros);
    // Discards what comes until the line has been quiet for quietMicros, or for at most
    // boundMicros in all.
    void DiscardUntilQuiet(std::int64_t quietMicros, std::int64_t boundMicros);

private:
    CRs232& port_;
};

} // namespace tavlik
