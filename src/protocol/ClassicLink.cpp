// What every exchange relies on: clearing the line before a command, showing what was
// left on it after a failure, the block checksum, and the simplest exchange, the
// version query.

#include "protocol/ClassicLink.h"
#include "protocol/CommandFrame.h"
#include "protocol/ReceivedCharacter.h"
#include "line/CharacterTime.h"

#include <algorithm>

namespace tavlik {
namespace {

// How long a server between (ser2net's longest character delay) may hold what the
// device sent before it passes it on.
constexpr std::int64_t kServerHoldMicros = 20'000;

// Takes whatever the port holds, waiting each time at most waitMicros for more, and
// adds it to kept when given (the first wait lasts at least firstWaitMicros); true when
// a wait ended quiet, false when the line kept talking until giveUpAt.
bool TakeUntilQuiet(CRs232& port, std::int64_t waitMicros, std::int64_t firstWaitMicros, std::int64_t giveUpAt,
                    std::vector<std::uint8_t>* kept)
{
    std::uint8_t taken[256];
    for (int n; (n = port.ReadPending(taken, sizeof taken, std::max(waitMicros, firstWaitMicros))) > 0;) {
        firstWaitMicros = 0;
        if (kept)
            kept->insert(kept->end(), taken, taken + n);
        if (LinkNowMicros(port) >= giveUpAt)
            return false;
    }
    return true;
}

} // namespace

ClassicLink::ClassicLink(CRs232& port, std::function<void(const std::string&)> showReport, LinkTiming timing)
    : port_(port), showReport_(std::move(showReport)), timing_(timing)
{
    port_.SetLowLatency(timing_ == LinkTiming::Fast);
}

void ClassicLink::SetTiming(LinkTiming timing)
{
    timing_ = timing;
    port_.SetLowLatency(timing_ == LinkTiming::Fast);
}

void ClassicLink::DrainInput()
{
    if (!JustDrained())
        Drain(nullptr);
}

void ClassicLink::Drain(std::vector<std::uint8_t>* kept, std::int64_t firstWaitMicros)
{
    // Both ways end once the line has been quiet, or after kDrainBoundMicros of
    // continuous input from a device that never stops sending.
    const std::int64_t giveUpAt = LinkNowMicros(port_) + kDrainBoundMicros;
    if (timing_ == LinkTiming::Fast) {
        settled_ = TakeUntilQuiet(port_, FastQuietMicros(port_), firstWaitMicros, giveUpAt, kept);
        return;
    }
    for (int reply = port_.GetByte(); !TimedOut(reply); reply = port_.GetByte()) {
        if (kept)
            kept->push_back(std::uint8_t(reply));
        if (LinkNowMicros(port_) >= giveUpAt)
            break;
    }
}

std::vector<std::uint8_t> ClassicLink::DrainAfter(std::span<const std::uint8_t> request, int replyCharacters)
{
    SendRequest(*this, request);
    const SerialConfig& line = port_.Dcb;
    const LineFrame frame{line.BaudRate, line.Parity, line.StopBits};
    // An answer that begins after the fast quiet time would be read by the next classic
    // command as its own reply, so the first wait gives it time to begin.
    std::int64_t firstWait = kLateAnswerMicros + TransferMicros(std::int64_t(request.size()) + 1, frame);
    if (port_.RoundTripMicros() > 0)
        firstWait = std::max(firstWait, kServerHoldMicros + FastQuietMicros(port_) +
                                            TransferMicros(std::int64_t(request.size()) + replyCharacters, frame));
    std::vector<std::uint8_t> kept;
    Drain(&kept, firstWait);
    drained_ = true;
    return kept;
}

bool ClassicLink::JustDrained()
{
    if (!drained_)
        return false;
    // A byte that has come since (noise, a device that was reset) says the line is
    // talking: then it is drained after all.
    std::uint8_t stray[256];
    drained_ = port_.ReadPending(stray, sizeof stray, 0) == 0;
    return drained_;
}

void ClassicLink::DrainBeforeCommand()
{
    if (JustDrained())
        return;
    if (timing_ != LinkTiming::Fast || !settled_) {
        Drain(nullptr);
        return;
    }
    // Only the wait is left out. A byte that has come all the same (noise, a device
    // that was reset) says the line is talking: then wait for quiet after all.
    std::uint8_t stray[256];
    if (port_.ReadPending(stray, sizeof stray, 0) > 0)
        Drain(nullptr);
}

void ClassicLink::PurgeInput(const char* text)
{
    PurgeLine(port_, showReport_, text);
}

int ClassicLink::ReadVersion(std::uint8_t version[4])
{
    // 'V' answers the bootloader's version, 'v' the program's: two bytes each, with
    // no checksum or end of command. The caller purges and reports.
    DrainBeforeCommand();
    std::uint8_t received[4];
    int count = 0;
    for (const std::uint8_t letter : {std::uint8_t(CLASSIC_BOOT_VERSION), std::uint8_t(CLASSIC_PROGRAM_VERSION)}) {
        SendRequest(*this, {&letter, 1});
        for (int i = 0; i < 2; ++i) {
            const int reply = port_.GetByte();
            if (TimedOut(reply))
                return 0;
            received[count++] = static_cast<std::uint8_t>(reply);
        }
    }
    std::copy(received, received + 4, version);
    return 1;
}

std::uint8_t BlockChecksum(const std::uint8_t* data, int count)
{
    std::uint8_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum = static_cast<std::uint8_t>(sum + data[i]);
    return static_cast<std::uint8_t>(-sum);
}

std::string CharAndCode(std::uint8_t byte)
{
    return ReceivedCharacter(byte) + "(" + std::to_string(byte) + ")";
}

} // namespace tavlik
