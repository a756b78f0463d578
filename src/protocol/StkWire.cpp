/*
 * Carries requests and answers between the STK500 protocol code and the port, timed by the port's
 * clock. AnswerDeadline counts from the moment it is called, so it belongs right after Send, and
 * its absolute time goes to Receive. DiscardUntilQuiet clears leftovers from the line.
 */
#include "protocol/StkWire.h"

#include "line/CharacterTime.h"
#include "protocol/CommandFrame.h"

#include <cstdio>

namespace tavlik {

std::string HexByte(std::uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::int64_t StkWire::Now() { return LinkNowMicros(port_); }

std::int64_t StkWire::TransferMicros(std::size_t count) const
{
    const SerialConfig& line = port_.Dcb;
    return tavlik::TransferMicros(std::int64_t(count), {line.BaudRate, line.Parity, line.StopBits});
}

bool StkWire::Send(std::span<const std::uint8_t> bytes)
{
    return port_.PutBytes(bytes.data(), static_cast<int>(bytes.size())) != 0;
}

std::size_t StkWire::Receive(std::uint8_t* buffer, std::size_t count, std::int64_t deadlineMicros)
{
    std::size_t received = 0;
    // The time left is worked out anew for each read, so the deadline covers the whole answer; a
    // count below the one asked for means it is incomplete.
    while (received < count) {
        const std::int64_t left = deadlineMicros - Now();
        if (left <= 0)
            break;
        const int got = port_.ReadPending(buffer + received, static_cast<int>(count - received), left);
        if (got <= 0)
            break;
        received += std::size_t(got);
    }
    return received;
}

std::int64_t StkWire::AnswerDeadline(std::size_t requestBytes, std::size_t answerBytes, std::int64_t loaderMicros)
{
    // A write may return before its bytes have left (a real port's driver buffer), so
    // the request's own time on the wire counts too.
    const std::int64_t wire = TransferMicros(requestBytes + answerBytes);
    const std::int64_t roundTrip = port_.RoundTripMicros();
    // For 288 characters in all at 115200 baud, 8N1, and 10000 for the loader: about 25000 + 10000
    // + 200000, plus the round trip.
    return Now() + wire + loaderMicros + kStkAnswerSlackMicros + roundTrip;
}

void StkWire::DiscardUntilQuiet(std::int64_t quietMicros, std::int64_t boundMicros)
{
    const std::int64_t giveUpAt = Now() + boundMicros;
    std::uint8_t discarded[256];
    while (port_.ReadPending(discarded, sizeof discarded, quietMicros) > 0) {
        // Ends the wait on a line that never falls silent; checked only after bytes came.
        if (Now() >= giveUpAt)
            return;
    }
}

} // namespace tavlik
