#include "protocol/LoaderDetection.h"

#include "protocol/LineClearing.h"
#include "protocol/CommandFrame.h"
#include "protocol/Stk500v1.h"
#include "protocol/Stk500v2.h"
#include "protocol/StkWire.h"
#include "portnames/PortListing.h"
#include "portnames/UsbBoards.h"

#include <algorithm>
#include <array>

namespace tavlik {
namespace {

using stk500v1::kEndOfRequest; // CRC_EOP
using stk500v1::kGetSync;
using stk500v1::kInSync;
using stk500v1::kOk;

constexpr std::array<std::uint8_t, 2> kV1Probe = {kGetSync, kEndOfRequest};

// The STK500 v2 frame, byte by byte: start, sequence, size (32), token, then a body
// whose command (0x20) the Mega's loader does not have; every second byte CRC_EOP, the
// free bytes chosen so that the XOR checksum is CRC_EOP too.
constexpr std::array<std::uint8_t, 38> MakeV2Probe()
{
    std::array<std::uint8_t, 38> frame{stk500v2::kMessageStart, kEndOfRequest, 0x00, kEndOfRequest, stk500v2::kToken,
                                       kEndOfRequest};
    for (std::size_t i = 6; i < frame.size(); i += 2) {
        frame[i] = 0x00;
        frame[i + 1] = kEndOfRequest;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        sum ^= frame[i];
    // The last free byte makes the checksum come out as CRC_EOP.
    frame[frame.size() - 2] = std::uint8_t(sum ^ kEndOfRequest);
    return frame;
}
constexpr std::array<std::uint8_t, 38> kV2Probe = MakeV2Probe();

// Start, the probe's sequence number, size 2, token, its command, STATUS_CMD_FAILED,
// checksum.
constexpr std::array<std::uint8_t, 8> MakeV2Answer()
{
    std::array<std::uint8_t, 8> frame{stk500v2::kMessageStart, kV2Probe[1], 0x00, 0x02, stk500v2::kToken,
                                      kV2Probe[5], stk500v2::kStatusFailed};
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        frame.back() ^= frame[i];
    return frame;
}
constexpr std::array<std::uint8_t, 8> kV2Answer = MakeV2Answer();

// optiboot listens once its LED has flashed: about 0.44 s after the reset.
constexpr std::int64_t kOptibootWindowMicros = 500'000;
// A loader that answers at once, answers within this (a loaded host, a USB adapter).
constexpr std::int64_t kQuickAnswerMicros = 50'000;
// The classic version's two bytes.
constexpr int kClassicProbeAnswer = 2;

bool Contains(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// How many STK_INSYNC STK_OK answers bytes hold.
std::size_t InSyncOks(std::span<const std::uint8_t> bytes)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == kInSync && bytes[i + 1] == kOk) {
            ++count;
            ++i;
        }
    }
    return count;
}

// optiboot answers the rest of its requests within this of each other, even on a
// loaded host whose simulated chip runs late.
constexpr std::int64_t kOptibootQuietMicros = 150'000;

} // namespace

std::optional<LoaderKind> UsbBoardLoaderOf(const CRs232& port)
{
    PortLister* ports = port.Environment().Ports;
    if (ports == nullptr)
        return std::nullopt;
    for (const PortDetails& details : ports->Describe()) {
        if (details.Name != port.PortName && details.ById != port.PortName)
            continue;
        if (const UsbBoard* board = FindUsbBoard(details.VendorId, details.ProductId))
            return LoaderKindNamed(board->Loader);
    }
    return std::nullopt;
}

std::span<const std::uint8_t> StkV1Probe() { return kV1Probe; }
std::span<const std::uint8_t> StkV2Probe() { return kV2Probe; }
std::span<const std::uint8_t> StkV2ProbeAnswer() { return kV2Answer; }

LoaderDetector::LoaderDetector(CRs232& port, std::function<void(const std::string&)> report,
                               DetectionSettings settings)
    : port_(port), report_(std::move(report)), settings_(settings), ours_(port.Dcb)
{
}

std::int64_t LoaderDetector::Now() { return LinkNowMicros(port_); }

std::int64_t LoaderDetector::RoundTrip() const { return port_.RoundTripMicros(); }

std::int64_t LoaderDetector::QuickDeadline(std::size_t characters)
{
    return Now() + StkWire(port_).TransferMicros(characters) + kQuickAnswerMicros + RoundTrip();
}

void LoaderDetector::UseLine(int baud, bool eightNone)
{
    SerialConfig line = ours_;
    line.BaudRate = baud;
    if (eightNone) {
        line.Parity = SerialConfig::NoParity;
        line.StopBits = SerialConfig::OneStopBit;
        line.ParityCheck = false;
    }
    port_.SetLineSettings(line);
}

bool LoaderDetector::PulseReset()
{
    ResetPolicy& reset = settings_.Reset != nullptr ? *settings_.Reset : ownReset_;
    return reset.Reset(port_, [this](const std::string& refused) {
        if (report_)
            report_(refused + "; a board that resets only that way cannot be reset into its loader on " +
                    port_.PortName + ": reset it by hand");
    });
}

std::optional<DetectedLoader> LoaderDetector::TryStk(bool v1, bool v2, std::int64_t resetAt)
{
    UseLine(kArduinoLoaderBaud, true);
    StkWire wire(port_);
    wire.DiscardUntilQuiet(FastQuietMicros(port_), kDrainBoundMicros);
    std::vector<std::uint8_t> probe;
    if (v1)
        probe.insert(probe.end(), kV1Probe.begin(), kV1Probe.end());
    if (v2)
        probe.insert(probe.end(), kV2Probe.begin(), kV2Probe.end());
    if (!wire.Send(probe))
        return std::nullopt;
    const std::int64_t quick = QuickDeadline(probe.size() + kV2Answer.size());
    // optiboot answers late, and only GET_SYNC answers it; without that try, the Mega's
    // loader has the quick window alone.
    const std::int64_t deadline =
        v1 ? std::max(quick, resetAt + kOptibootWindowMicros + wire.TransferMicros(2) + RoundTrip()) : quick;
    std::vector<std::uint8_t> got;
    while (Now() < deadline) {
        std::uint8_t more[64];
        const int n = port_.ReadPending(more, sizeof more, deadline - Now());
        if (n <= 0)
            break;
        got.insert(got.end(), more, more + n);
        DetectedLoader found;
        found.Baud = kArduinoLoaderBaud;
        found.BoardReset = resetTaken_;
        if (v2 && Contains(got, kV2Answer)) {
            found.Kind = LoaderKind::Wiring;
            found.InSync = true;
            return found;
        }
        if (v1 && InSyncOks(got) > 0) {
            found.Kind = LoaderKind::Arduino;
            // With the Mega's probe beside GET_SYNC, optiboot may wait for the end of
            // a request whose rest its receiver had no room for.
            found.InSync = !v2 || ResynchroniseOptiboot(std::move(got));
            return found;
        }
    }
    return std::nullopt;
}

bool LoaderDetector::ResynchroniseOptiboot(std::vector<std::uint8_t> answers)
{
    StkWire wire(port_);
    // All its answers in first: one for GET_SYNC and one for each pair of the Mega's
    // probe when optiboot read it whole, and then it waits for a request.
    const std::size_t whole = (kV1Probe.size() + kV2Probe.size()) / 2;
    const std::int64_t giveUpAt = Now() + kDrainBoundMicros;
    while (InSyncOks(answers) < whole && Now() < giveUpAt) {
        std::uint8_t more[64];
        const int n = port_.ReadPending(more, sizeof more, kOptibootQuietMicros);
        if (n <= 0)
            break;
        answers.insert(answers.end(), more, more + n);
    }
    if (InSyncOks(answers) == whole)
        return true;
    // One CRC_EOP ends a request that waits for it; a loader at the start of a request
    // takes it for one and answers the next.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint8_t end[] = {kEndOfRequest};
        if (!wire.Send(end))
            return false;
        std::uint8_t answer[2] = {};
        // As late as its other answers may come: a second CRC_EOP sent while the first
        // one's answer is on its way would begin a request.
        const std::size_t got =
            wire.Receive(answer, 2, Now() + wire.TransferMicros(1 + 2) + kOptibootQuietMicros + RoundTrip());
        if (got == 2 && answer[0] == kInSync && answer[1] == kOk)
            return true;
        if (got != 0)
            return false;
    }
    return false;
}

std::optional<DetectedLoader> LoaderDetector::TryOurs()
{
    UseLine(ours_.BaudRate, false);
    StkWire wire(port_);
    wire.DiscardUntilQuiet(FastQuietMicros(port_), kDrainBoundMicros);
    // Link 2's identify and the classic 'V' in one write: a Link 2 loader answers both,
    // the identity first; a classic one ignores the frame and answers 'V'.
    std::vector<std::uint8_t> probe = link2::RequestFrame(link2::Command::Identify);
    probe.push_back(kClassicProbe);
    if (!wire.Send(probe))
        return std::nullopt;
    constexpr std::size_t kReplySize = link2::kHeaderSize + 2 + link2::kIdentitySize + link2::kCrcSize;
    const std::int64_t deadline = QuickDeadline(probe.size() + kReplySize + kClassicProbeAnswer);
    std::vector<std::uint8_t> got;
    while (Now() < deadline) {
        std::uint8_t more[64];
        const int n = port_.ReadPending(more, sizeof more, deadline - Now());
        if (n <= 0)
            break;
        got.insert(got.end(), more, more + n);
        if (const std::optional<link2::Identity> identity = link2::FindIdentity(got)) {
            DetectedLoader found;
            found.Link2 = true;
            found.Identity = identity;
            found.Baud = ours_.BaudRate;
            found.BoardReset = resetTaken_;
            // Its answer to 'V' follows; the job's drain takes it.
            return found;
        }
        // The classic version, unless a Link 2 reply has begun: its two bytes and then a
        // quiet line (an application that talks is no loader).
        if (got.size() >= std::size_t(kClassicProbeAnswer) && got.front() != link2::kReplyStart) {
            std::uint8_t after[16];
            if (got.size() > std::size_t(kClassicProbeAnswer) ||
                port_.ReadPending(after, sizeof after, FastQuietMicros(port_)) > 0)
                return std::nullopt;
            break;
        }
    }
    if (got.size() != std::size_t(kClassicProbeAnswer) || got.front() == link2::kReplyStart)
        return std::nullopt;
    DetectedLoader found;
    found.Baud = ours_.BaudRate;
    found.BoardReset = resetTaken_;
    return found;
}

std::optional<DetectedLoader> LoaderDetector::Detect(std::string& error)
{
    ours_ = port_.Dcb;
    if (!port_.IsOpen() && !port_.Open(0)) {
        error = "No loader to find on " + port_.PortName + ": the port is not open";
        return std::nullopt;
    }
    port_.SetLowLatency(true);
    const std::optional<LoaderKind> first = settings_.First ? settings_.First : UsbBoardLoaderOf(port_);
    // Further rounds, each after a reset, while the user gives the board time (--wait).
    const std::int64_t retryUntil = Now() + settings_.RetryMicros;
    std::optional<DetectedLoader> found = Round(first);
    while (!found && Now() < retryUntil)
        found = Round(first);
    if (found)
        return found;
    UseLine(ours_.BaudRate, false);
    error = "No loader answered on " + port_.PortName + ": tried arduino (STK500v1) and wiring (STK500v2) at " +
            std::to_string(kArduinoLoaderBaud) + " baud, Link 2 and the classic commands at " +
            std::to_string(ours_.BaudRate) +
            " baud: check the board (connected, reset into its loader) and the rate";
    return std::nullopt;
}

std::optional<DetectedLoader> LoaderDetector::Round(std::optional<LoaderKind> first)
{
    std::optional<DetectedLoader> found;
    std::int64_t resetAt = Now();
    resetTaken_ = PulseReset();
    // The loader the port's USB ids name, on its own: a Mega's own sign-on comes back
    // at once, an Uno's sync in its window.
    if (first == LoaderKind::Arduino || first == LoaderKind::Wiring) {
        const bool uno = first == LoaderKind::Arduino;
        found = TryStk(uno, !uno, resetAt);
        if (!found) {
            // optiboot leaves on the Mega's probe; the general tries begin afresh.
            resetAt = Now();
            resetTaken_ = PulseReset();
        }
    }
    if (!found)
        found = TryStk(true, true, resetAt);
    if (!found)
        found = TryOurs();
    return found;
}

} // namespace tavlik
