/*
 * Opens and closes a job's session with an STK500 loader, leaving the protocol's own steps to
 * virtual methods. Begin sets the line and calls Enter unless the last session still runs; Enter
 * resets the board, synchronises and picks the part by its signature. Kept records how exchanges
 * went, which decides whether a later Begin may skip Enter. End restores the line but keeps the
 * session.
 */
#include "protocol/StkLoader.h"

#include "parts/PartTable.h"
#include "protocol/CommandFrame.h"
#include "protocol/StkWire.h"

#include <algorithm>
#include <cstdio>

namespace tavlik {

StkLoader::StkLoader(CRs232& port, std::function<void(const std::string&)> report, StkLoaderSettings settings,
                     const Part& part)
    : port_(port), report_(std::move(report)), settings_(settings), part_(part)
{
}

void StkLoader::DrainInput()
{
    StkWire(Port()).DiscardUntilQuiet(FastQuietMicros(Port()), kDrainBoundMicros);
}

int StkLoader::AttemptsWithin(std::int64_t withinMicros, std::int64_t attemptMicros)
{
    // Adding attemptMicros - 1 before dividing rounds up: with attempts of 300000, 1500000 gives 5
    // and 1500001 gives 6, while 0 is raised to 1.
    return int(std::max<std::int64_t>(1, (withinMicros + attemptMicros - 1) / attemptMicros));
}

bool StkLoader::Kept(bool succeeded)
{
    // A success only renews the time; inSession_ is set by Begin once Enter is through. The result
    // is handed back so that callers can wrap an exchange in a return.
    if (succeeded)
        lastExchangeAt_ = LinkNowMicros(Port());
    else
        inSession_ = false;
    return succeeded;
}

std::string StkLoader::NoAnswerText() const
{
    const CRs232& port = port_;
    // A port that is not open has no line: the rate is the one the next open sets.
    const int rate = port.IsOpen() ? port.Dcb.BaudRate : port.BaudRate;
    return "No answer from the " + std::string(Name()) + " loader on " + port.PortName + " at " +
           std::to_string(rate) + " baud: check the board (connected, reset into its loader) and the rate";
}

bool StkLoader::Begin(const LoaderLog& log, std::string& error)
{
    CRs232& port = Port();
    if (!port.IsOpen() && !port.Open(0)) {
        error = NoAnswerText();
        return false;
    }
    // A reply is taken the moment it is in: the driver is asked not to hold it back.
    port.SetLowLatency(true);
    // These loaders' USART speaks 8 data bits, no parity, one stop bit, whatever the
    // profile holds for the classic loader.
    lineBefore_ = port.Dcb;
    SerialConfig line = port.Dcb;
    line.Parity = SerialConfig::NoParity;
    line.StopBits = SerialConfig::OneStopBit;
    line.ParityCheck = false;
    if (settings_.Baud != 0)
        line.BaudRate = settings_.Baud;
    lineChanged_ = !(line.Parity == port.Dcb.Parity && line.StopBits == port.Dcb.StopBits &&
                     line.ParityCheck == port.Dcb.ParityCheck && line.BaudRate == port.Dcb.BaudRate);
    if (lineChanged_)
        port.SetLineSettings(line);

    // The line is set before this test because End undid it after the last job, and a session
    // still running needs it too.
    if (inSession_ && LinkNowMicros(port) - lastExchangeAt_ < SessionMicros())
        return true;
    inSession_ = Enter(log, error);
    if (inSession_)
        lastExchangeAt_ = LinkNowMicros(port);
    return inSession_;
}

void StkLoader::End(const LoaderLog&)
{
    CRs232& port = Port();
    if (lineChanged_)
        port.SetLineSettings(lineBefore_);
    lineChanged_ = false;
}

bool StkLoader::Enter(const LoaderLog& log, std::string& error)
{
    CRs232& port = Port();
    // Used up before Synchronise runs, so if that fails the next session starts with a reset
    // pulse.
    if (foundAfterReset_) {
        SessionStarted(*foundAfterReset_);
        foundAfterReset_.reset();
    } else {
        ResetPolicy& reset = settings_.Reset != nullptr ? *settings_.Reset : ownReset_;
        SessionStarted(reset.Reset(port, report_));
    }
    std::string why;
    if (!Synchronise(settings_.SyncMicros, why)) {
        error = NoAnswerText();
        return false;
    }
    Signature signature{};
    if (!ReadSignature(signature, error))
        return false;
    const Part* part = FindPartBySignature(signature);
    if (!part) {
        error = "The board on " + port.PortName + " has the signature " + SignatureText(signature) +
                ", which is no part Tavlik knows";
        return false;
    }
    // Reached only with a known signature, so a failed Enter leaves the former part in Target().
    part_ = WithBootStart(*part, OwnSectionStart(*part));
    partRead_ = true;
    log("Loader: " + std::string(OptionName()) + " (" + Describe() + ") on an " + part_.Name + "\r\n");
    return true;
}

} // namespace tavlik
