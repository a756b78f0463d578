#pragma once
// Our loader's extended protocol behind the loader boundary (docs/LINK2.md): the part
// from its identity, pages streamed while the loader programs the one before, page
// checksums, and a faster line for the job. The self tests of the page buffer run on
// the classic commands, which the loader serves beside its frames (BoardLoaders never
// hands them to this one). Every failure is reported with the text of the classic
// command that does the same job.

#include "bootloader/BootLoader.h"
#include "protocol/ClassicTexts.h"
#include "protocol/Link2ConfirmedPages.h"
#include "protocol/Link2FrameLink.h"

#include <functional>
#include <optional>
#include <string>

namespace tavlik {

class Link2Loader final : public BootLoader {
public:
    // jobBaud: the rate to ask for the bulk of a job (0: stay at the rate the board was
    // found at).
    explicit Link2Loader(ClassicLink& link, int jobBaud = 0);

    // The loader that serves a job on our own loader: this one when the loader answers
    // Link 2's probe (its identity then taken, and the log told), else otherwise. The
    // probe rides the drain that begins every job, so a loader that knows only the
    // classic commands ignores it and its job waits no longer than a drain; asked once
    // per job, before its Begin.
    BootLoader& Probe(BootLoader& otherwise, const LoaderLog& log);
    // The identity the loader answered the probe with; before Begin.
    void Adopt(const link2::Identity& identity);
    const link2::Identity& Identity() const { return identity_; }

    std::string_view Name() const override { return "Link 2"; }
    Abilities Can() const override;
    bool Begin(const LoaderLog& log, std::string& error) override;
    void End(const LoaderLog& log) override;
    const Part& Target() const override { return part_; }
    int EepromBlockSize() const override;

    void DrainInput() override { link_.Link().DrainInput(); }
    void PurgeInput(const char* text = nullptr) override { link_.Link().PurgeInput(text); }
    bool ReadVersion(std::array<std::uint8_t, 4>& version, std::string& error) override;

    bool WritePage(int page, std::span<const std::uint8_t> data, std::string& error) override;
    bool WritePages(std::span<const int> pages, std::span<const std::uint8_t> image, const PageDone& done,
                    std::string& error) override;
    bool ReadPage(int page, std::span<std::uint8_t> data, std::string& error) override;
    bool ReadPageChecksums(std::span<const int> pages, std::span<std::uint32_t> checksums,
                           std::string& error) override;
    bool WriteEeprom(int address, std::span<const std::uint8_t> data, std::string& error) override;
    bool ReadEeprom(int address, std::span<std::uint8_t> data, std::string& error) override;
    bool ReadFuseBytes(std::array<std::uint8_t, 4>& fuses, std::string& error) override;
    bool WriteLockBits(std::uint8_t lock, std::string& error) override;
    bool StartProgram(std::string& error) override;

    // Something else than this loader served a job, or the board was reset: the pages
    // it vouched for are asked again.
    void ForgetConfirmedPages() { confirmed_.Forget(); }

private:
    // One request and its reply, tried again after a lost or broken reply (attempts in
    // all); false after filling error from texts and purging.
    bool Request(link2::Command command, std::span<const std::uint8_t> arguments, std::size_t maxData,
                 std::int64_t loaderMicros, const CommandTexts& texts, link2::Reply& reply, std::string& error,
                 int attempts = 3);
    bool Fail(const CommandTexts& texts, link2::Failure failure, std::string& error);
    // A page that is not one of the flash's, or does not fit the wire's 16 bits: true,
    // with error, before anything is sent.
    bool OutsideFlash(std::span<const int> pages, std::string& error) const;
    bool OutsideEeprom(int address, std::size_t count, std::string& error) const;
    // pages in order, the bytes of pages[i] at dataOf(i), back to back.
    bool StreamPages(std::span<const int> pages, const std::function<const std::uint8_t*(std::size_t)>& dataOf,
                     const PageDone& done, std::string& error);

    // The faster line, asked for once in a job before its first bulk request.
    void UseJobRate();
    // Back to the rate the job began at.
    void LeaveJobRate();
    // At a switched rate the loader goes back to its own after a quiet spell; past it
    // the host goes back too, before it sends anything.
    void KeepJobRateAlive();
    bool Ping(std::int64_t marginMicros);
    void SettleAtBaseRate(std::int64_t loaderBackMicros);

    link2::FrameLink link_;
    int jobBaud_;
    link2::ConfirmedPages confirmed_;
    link2::Identity identity_;
    std::uint32_t clockHz_ = 0; // the loader's clock, as the probe's measurement gives it
    Part part_{};
    std::string partName_;
    // Why the identity the probe found is not built on; empty when it is.
    std::string refusal_;
    LoaderLog log_;
    bool rateTried_ = false;
    int baseBaud_ = 0;     // the rate the job began at, while another one is in use
    std::int64_t switchedMicros_ = 0;
};

// "ATmega644, signature 1E 96 09: 65536 bytes of flash in 256-byte pages, ...": the
// part a loader named, for the log.
std::string PartLine(const Part& part);

} // namespace tavlik
