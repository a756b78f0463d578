#pragma once
// What the two STK500 loaders of the Arduino boards share behind the loader boundary:
// getting in (the line they speak, a reset pulse, synchronising with retries, the part
// from the signature), a session that lasts while the loader listens, and the drains.
// The protocol's own steps are the subclass's.

#include "bootloader/BootLoader.h"
#include "protocol/LineClearing.h"
#include "rs232/ResetPolicy.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavlik {

struct StkLoaderSettings {
    // The host's reset, pulsed before every new session, since these boards reset on
    // DTR and RTS and their loader listens only just after a reset. Null: the loader's
    // own, with kBoardResetPulse.
    ResetPolicy* Reset = nullptr;
    // How long the loader is given to answer after the pulse.
    std::int64_t SyncMicros = 1'500'000;
    // The part the board must turn out to be (the command line's --part); null: any.
    const Part* ExpectedPart = nullptr;
    // The rate the loader speaks; 0: the port's.
    int Baud = 0;
};

class StkLoader : public BootLoader {
public:
    // report shows what only a message box shows (a port that refuses the reset lines,
    // the purge's report); part is what Target() holds until the board has named its own.
    StkLoader(CRs232& port, std::function<void(const std::string&)> report, StkLoaderSettings settings,
              const Part& part);

    // Unless the session of the last job still runs: the line at 8N1, the reset pulse,
    // the protocol's synchronisation, the signature and the part from the table.
    bool Begin(const LoaderLog& log, std::string& error) final;
    // The line as the job found it.
    void End(const LoaderLog&) override;
    const Part& Target() const override { return part_; }
    bool TargetKnown() const override { return partRead_; }

    // Until the line has been quiet for 20 character times: these loaders send nothing
    // unasked, so no job needs the classic 300 ms.
    void DrainInput() override;
    void PurgeInput(const char* text = nullptr) override { PurgeLine(port_, report_, text); }

    // The option value by which users choose this loader ("arduino").
    virtual std::string_view OptionName() const = 0;

    // The loader has just been found listening and in sync (protocol/LoaderDetection.h):
    // the next session begins without a reset pulse, as one after a reset when
    // afterReset.
    void FoundListening(bool afterReset) { foundAfterReset_ = afterReset; }

protected:
    CRs232& Port() { return port_; }
    // Keeps the session going after a success, ends it after a failure or a start.
    bool Kept(bool succeeded);
    void EndSession() { inSession_ = false; }

    // The protocol's synchronisation, given withinMicros to succeed.
    virtual bool Synchronise(std::int64_t withinMicros, std::string& error) = 0;
    // How many attempts of attemptMicros each fit in withinMicros, rounded up; at least one.
    static int AttemptsWithin(std::int64_t withinMicros, std::int64_t attemptMicros);
    virtual bool ReadSignature(Signature& signature, std::string& error) = 0;
    // A line for the log about the loader that answered ("optiboot 4.4").
    virtual std::string Describe() = 0;
    // Where the loader's own section begins on part: what the host may write ends there.
    virtual int OwnSectionStart(const Part& part) const = 0;
    // How long after its last exchange the loader surely still listens.
    virtual std::int64_t SessionMicros() const = 0;
    // A new session begins: what the subclass knows of the loader's state is void.
    // afterReset: the board was reset for it, so its loader starts afresh.
    virtual void SessionStarted(bool afterReset) {}

private:
    std::string NoAnswerText() const;
    bool Enter(const LoaderLog& log, std::string& error);

    CRs232& port_;
    std::function<void(const std::string&)> report_;
    StkLoaderSettings settings_;
    SerialConfig lineBefore_;
    bool lineChanged_ = false;
    Part part_;
    bool partRead_ = false;
    bool inSession_ = false;
    std::int64_t lastExchangeAt_ = 0;
    ResetPolicy ownReset_;
    std::optional<bool> foundAfterReset_;
};

} // namespace tavlik
