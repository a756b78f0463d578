#pragma once
// How a host resets its board into its loader, chosen once for the host and used for
// every pulse it sends: before a run or a job on our own loader, when asked for, and
// before each session of an STK500 loader, whose boards reset on DTR and RTS.

#include "rs232/CRs232.h"
#include "rs232/ResetPulse.h"

#include <functional>
#include <string>

namespace tavlik {

// The pulse of the Arduino boards' auto-reset, and of the window's reset before a job.
inline constexpr ResetPulse kBoardResetPulse{kModemDtr | kModemRts, 100, 100};

class ResetPolicy {
public:
    explicit ResetPolicy(ResetPulse pulse = kBoardResetPulse) : pulse_(pulse) {}

    const ResetPulse& Pulse() const { return pulse_; }

    // Pulses the open port's lines on its clock; true when the port took them. Nothing
    // is sent without lines, on a closed port or without a clock. A port that refuses
    // the lines (a pseudo-terminal, an adapter without them) is told of once, through
    // tell: its loader may still answer after a reset by hand.
    bool Reset(CRs232& port, const std::function<void(const std::string&)>& tell);

private:
    ResetPulse pulse_;
    bool refusalTold_ = false;
};

} // namespace tavlik
