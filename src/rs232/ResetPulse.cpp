#include "rs232/ResetPulse.h"

#include "line/SystemErrorText.h"

namespace tavlik {

std::string ModemLineNames(unsigned lines)
{
    if ((lines & kModemDtr) != 0 && (lines & kModemRts) != 0)
        return "DTR and RTS";
    return (lines & kModemDtr) != 0 ? "DTR" : "RTS";
}

std::string PulseResetLines(SerialDevice& device, Clock& clock, const ResetPulse& pulse)
{
    if (pulse.Lines == 0)
        return {};
    const bool raised = device.SetModemLines(pulse.Lines, true);
    const int raiseError = raised ? 0 : device.LastError();
    if (raised)
        clock.SleepForMillis(pulse.PulseMillis);
    const bool lowered = device.SetModemLines(pulse.Lines, false);
    clock.SleepForMillis(pulse.SettleMillis);
    if (raised && lowered)
        return {};
    const int error = raised ? device.LastError() : raiseError;
    std::string text = "reset: the port refused to pulse " + ModemLineNames(pulse.Lines);
    if (error != 0)
        text += std::string(" (") + SystemErrorText(error) + ")";
    return text;
}

} // namespace tavlik
