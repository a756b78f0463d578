#pragma once
// The emulated loader's side of Link 2 on the line: gathering a request frame byte by
// byte, dropping a broken one and then everything until the line is quiet, one page
// programmed at a time beside the line, and the line rate and frame that SET_RATE
// changes (with the fall-backs when the new line does not answer or the host goes away).

#include "emulator/DeviceFaults.h"
#include "emulator/DeviceMemory.h"
#include "emulator/Link2Commands.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavlik::emulator {

// A request whose next byte does not come within this time is dropped.
constexpr std::int64_t kLink2RequestGapMicros = 250'000;
// After a broken request the loader reads nothing until the line has been quiet this long.
constexpr std::int64_t kLink2ResyncQuietMicros = 20'000;
// A new rate must be confirmed by a good frame within this time, or the loader goes back.
constexpr std::int64_t kLink2ConfirmMicros = 500'000;
// At a rate other than its own, the loader goes back to it after this long without a
// good request.
constexpr std::int64_t kLink2IdleMicros = 2'000'000;

// A USART's rate and frame: 8N1 when plain, else 8E2, the loader's own frame.
struct UsartLine {
    int Baud = 0;
    bool Plain = false;
};

// Whether two USARTs understand each other: close rates and the same frame.
bool LinesMatch(const UsartLine& a, const UsartLine& b);

class Link2Session {
public:
    // What one received byte leads to.
    struct Output {
        std::vector<std::uint8_t> Bytes;
        std::int64_t ReadyMicros = 0;
        bool SwitchRateAfter = false; // the reply of SET_RATE: the rate changes once it has left
    };
    struct Outcome {
        bool Taken = false; // false: a classic letter, for the classic commands
        std::vector<Output> Replies;
        bool MemoryChanged = false;
        bool Started = false;
    };

    // byte arrives at atMicros; classicIdle: no classic request is under way;
    // host: the rate and frame the host's end of the line runs at.
    Outcome Receive(std::uint8_t byte, std::int64_t atMicros, bool classicIdle, const UsartLine& host,
                    DeviceMemory& memory, const DeviceFaults& faults);
    // A classic request was served: it counts as a good request at the rate in force.
    void NoteGoodRequest(std::int64_t atMicros) { lastGoodMicros_ = atMicros; }
    // The reply of SET_RATE has left at atMicros: the loader's USART changes now.
    void SwitchRate(std::int64_t atMicros, const UsartLine& host);

    // The rate and frame the loader's USART runs at; nothing while it still takes the
    // host's (no SET_RATE has come yet), so that the classic emulation follows the host.
    std::optional<UsartLine> DeviceLine() const { return line_; }
    std::optional<int> DeviceRate() const { return line_ ? std::optional<int>(line_->Baud) : std::nullopt; }

private:
    void Advance(std::int64_t atMicros);
    Outcome Complete(std::int64_t atMicros, int lineBaud, DeviceMemory& memory, const DeviceFaults& faults);

    std::vector<std::uint8_t> frame_; // from the length bytes on; empty: no frame under way
    bool inFrame_ = false;
    bool discarding_ = false;
    std::int64_t lastByteMicros_ = 0;
    std::int64_t programFreeMicros_ = 0;

    std::optional<UsartLine> line_;
    UsartLine own_;
    UsartLine previous_;
    std::optional<RateRequest> pendingRate_;
    std::uint32_t crystalHz_ = kDeviceClockHz; // what the pending rate's UBRR makes
    bool confirmed_ = true;
    std::int64_t switchedMicros_ = 0;
    std::int64_t lastGoodMicros_ = 0;
};

// Whether two rates are close enough for the two USARTs to understand each other.
bool RatesMatch(int a, int b);

} // namespace tavlik::emulator
