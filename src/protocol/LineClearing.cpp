/*
 * Empties the line after a failure and works out how long a silence fast timing needs. PurgeLine
 * reads until a time-out or its deadline, stores the first bytes while counting all of them, and
 * then builds one report from what it stored.
 */
#include "protocol/LineClearing.h"

#include "line/CharacterTime.h"
#include "protocol/CommandFrame.h"
#include "protocol/ReceivedCharacter.h"

#include <algorithm>
#include <cstdio>

namespace tavlik {
namespace {

// Fast timing counts the line quiet after this many character times.
constexpr int kQuietCharacters = 20;
constexpr std::int64_t kMinimumQuietMicros = 2000;

} // namespace

std::int64_t FastQuietMicros(const CRs232& port)
{
    const SerialConfig& line = port.Dcb;
    // At ten bits a character, 20 characters take about 20.8 ms at 9600 baud; at 115200 they take
    // about 1.7 ms, so the 2 ms minimum applies.
    const std::int64_t wire =
        std::max(kMinimumQuietMicros, TransferMicros(kQuietCharacters, {line.BaudRate, line.Parity, line.StopBits}));
    return wire + port.RoundTripMicros();
}

void PurgeLine(CRs232& port, const std::function<void(const std::string&)>& showReport, const char* text)
{
    std::uint8_t stored[kPurgeBufferSize];
    int count = 0;
    const std::int64_t giveUpAt = LinkNowMicros(port) + kDrainBoundMicros;
    for (int reply = port.GetByte(); !TimedOut(reply); reply = port.GetByte()) {
        if (count < kPurgeBufferSize)
            stored[count] = static_cast<std::uint8_t>(reply);
        // Counting goes on past the buffer: after 600 bytes the header says 600 and 512 are
        // listed.
        ++count;
        if (LinkNowMicros(port) >= giveUpAt)
            break;
    }
    // The line is quiet here; a server between us and it drops what it still holds.
    port.PurgeFarBuffers();
    if (count == 0)
        return;

    std::string report = "Прочистка " + std::to_string(count) + " байт.";
    if (text) {
        report += ' ';
        report += text;
    }
    report += '\n';
    const int shown = std::min(count, kPurgeBufferSize);
    for (int i = 0; i < shown; ++i) {
        // Two hex digits, the colon and the terminating zero.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x:", stored[i]);
        report += hex;
        report += ReceivedCharacter(stored[i]);
        report += ' ';
        if ((i + 1) % 9 == 0)
            report += "\r\n";
    }
    if (showReport)
        showReport(report);
}

} // namespace tavlik
