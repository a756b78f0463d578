#pragma once
// The emulated loader's side of Link 2 on the line: gathering a request frame byte by
// byte, dropping a broken one and then everything until the line is quiet, one page
// programmed at a time beside the line, and the line rate that SET_RATE changes (with
// the fall-backs when the new rate does not answer or the host goes away).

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
    // hostBaud: the rate the host's end of the line runs at.
    Outcome Receive(std::uint8_t byte, std::int64_t atMicros, bool classicIdle, int hostBaud, DeviceMemory& memory,
                    const DeviceFaults& faults);
    // A classic request was served: it counts as a good request at the rate in force.
    void NoteGoodRequest(std::int64_t atMicros) { lastGoodMicros_ = atMicros; }
    // The reply of SET_RATE has left at atMicros: the loader's USART changes now.
    void SwitchRate(std::int64_t atMicros, int hostBaud);

    // The rate the loader's USART runs at; nothing while it still takes the host's (no
    // SET_RATE has come yet), so that the classic emulation follows the host's rate.
    std::optional<int> DeviceRate() const { return rate_; }

private:
    void Advance(std::int64_t atMicros);
    Outcome Complete(std::int64_t atMicros, DeviceMemory& memory, const DeviceFaults& faults);

    std::vector<std::uint8_t> frame_; // from the length bytes on; empty: no frame under way
    bool inFrame_ = false;
    bool discarding_ = false;
    std::int64_t lastByteMicros_ = 0;
    std::int64_t programFreeMicros_ = 0;

    std::optional<int> rate_;
    int ownRate_ = 0;
    int previousRate_ = 0;
    std::optional<RateRequest> pendingRate_;
    bool confirmed_ = true;
    std::int64_t switchedMicros_ = 0;
    std::int64_t lastGoodMicros_ = 0;
};

// Whether two rates are close enough for the two USARTs to understand each other.
bool RatesMatch(int a, int b);

} // namespace tavlik::emulator
