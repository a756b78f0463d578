#pragma once
// Finding which loader answers on a port (--loader auto): the Arduino boards' STK500
// loaders, our Link 2, the classic commands. The probes are chosen so that no loader
// acts on another's: the STK500 probes hold no classic command letter, no Link 2 start
// byte and nothing the Mega's loader takes for its monitor; and every byte of them,
// read by optiboot as it reads its requests (a command, then CRC_EOP), is a request
// that optiboot answers in sync and does nothing for. optiboot listens only after a
// reset and leaves on any other byte, so the STK500 loaders are tried first, within
// optiboot's window, and Link 2 and the classic commands after it.

#include "parts/Part.h"
#include "protocol/Link2Frame.h"
#include "protocol/LoaderChoice.h"
#include "rs232/CRs232.h"
#include "rs232/ResetPolicy.h"
#include "wire/ClassicWire.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tavlik {

// The rate both Arduino boards' loaders speak, 8N1.
constexpr int kArduinoLoaderBaud = 115200;

// optiboot's STK_GET_SYNC.
std::span<const std::uint8_t> StkV1Probe();
// A request in the Mega loader's framing (STK500 v2: start, sequence, size, token,
// body, XOR checksum) for a command it does not have, which it answers at once with
// STATUS_CMD_FAILED and nothing done: every second byte of it is CRC_EOP, so that
// optiboot reads it as requests of one byte each, which it answers STK_INSYNC STK_OK.
std::span<const std::uint8_t> StkV2Probe();
// The Mega loader's answer to StkV2Probe.
std::span<const std::uint8_t> StkV2ProbeAnswer();
// The classic probe: 'V', the loader's version, which changes nothing.
constexpr std::uint8_t kClassicProbe = CLASSIC_BOOT_VERSION;

struct DetectionSettings {
    // The host's reset, pulsed before the STK500 tries, since those boards listen only
    // after a reset. Null: the detector's own, with kBoardResetPulse.
    ResetPolicy* Reset = nullptr;
    // The loader tried on its own first; none: the one the port's USB ids name
    // (UsbBoardLoaderOf), if any.
    std::optional<LoaderKind> First;
    // While none answered, the tries begin again, after a reset, until this long after
    // the first round began (--wait); 0: one round.
    std::int64_t RetryMicros = 0;
};

// What answered.
struct DetectedLoader {
    LoaderKind Kind = LoaderKind::Classic; // Classic: our loader (Link 2 or the classic commands)
    bool Link2 = false;
    std::optional<link2::Identity> Identity; // with Link 2
    int Baud = 0;                            // the rate it answered at
    // The board's reset pulse was taken before the loader answered, so an STK500
    // loader found started afresh.
    bool BoardReset = false;
    // For an STK500 loader: the loader listens, in sync, at its first request.
    bool InSync = false;
};

// The loader of the board whose USB ids the port's listing shows (portnames/UsbBoards):
// an Uno's optiboot, a Mega's STK500v2; none for an adapter, a port the listing does
// not show, or without a listing.
std::optional<LoaderKind> UsbBoardLoaderOf(const CRs232& port);

class LoaderDetector {
public:
    // report shows what only a message box shows (a port that cannot pulse the reset
    // lines); ours: the line of our loaders (the profile's rate, parity, stop bits).
    LoaderDetector(CRs232& port, std::function<void(const std::string&)> report, DetectionSettings settings);

    // Tries each loader in turn; the port ends on the line of the loader found (on the
    // profile's line when none answered). Nothing when none answered: error then
    // names what was tried, the port and the rates.
    std::optional<DetectedLoader> Detect(std::string& error);

private:
    // One round of tries: the reset, the loader first tried, the STK500 loaders, ours.
    std::optional<DetectedLoader> Round(std::optional<LoaderKind> first);
    bool PulseReset();
    void UseLine(int baud, bool eightNone);
    std::optional<DetectedLoader> TryStk(bool v1, bool v2, std::int64_t resetAt);
    // After optiboot's first answers: whether it waits for a request now, in sync.
    bool ResynchroniseOptiboot(std::vector<std::uint8_t> answers);
    std::optional<DetectedLoader> TryOurs();
    std::int64_t Now();
    std::int64_t RoundTrip() const;
    // When an answer that comes at once is in: characters on the wire and a margin.
    std::int64_t QuickDeadline(std::size_t characters);

    CRs232& port_;
    std::function<void(const std::string&)> report_;
    DetectionSettings settings_;
    SerialConfig ours_;
    ResetPolicy ownReset_;
    bool resetTaken_ = false;
};

} // namespace tavlik
