#pragma once
// The loader the hosts make for our boards: the classic commands, or Link 2 when the
// loader answers its probe (docs/LINK2.md). The probe rides the drain that begins every
// job, so a loader that knows only the classic commands ignores it and the job waits
// no longer than it always has; the choice is made anew for every job.

#include "bootloader/BootLoader.h"
#include "parts/PartTable.h"
#include "protocol/ClassicLoader.h"
#include "protocol/Link2Loader.h"

namespace tavlik {

enum class ProtocolChoice {
    Auto,    // Link 2 where the loader offers it
    Classic, // the classic commands only; the probe is never sent
};

struct AutoLoaderSettings {
    ProtocolChoice Protocol = ProtocolChoice::Auto;
    // With Link 2, the rate to ask for the bulk of a job (0: none).
    int JobBaud = 0;
};

class AutoLoader final : public BootLoader {
public:
    // part: the one the classic commands work on (Link 2 learns it from the loader).
    AutoLoader(BootLink& link, AutoLoaderSettings settings, const Part& part = kClassicPart);

    // Which of the two the last Begin chose.
    bool UsesLink2() const { return active_ == &link2_; }

    std::string_view Name() const override { return active_->Name(); }
    Abilities Can() const override { return active_->Can(); }
    // The self tests, which exercise the page buffer of the classic commands, never probe.
    void PlanJob(Abilities needs) override { classicJob_ = needs.Has(Ability::PageBuffer); }
    bool Begin(const LoaderLog& log, std::string& error) override;
    void End(const LoaderLog& log) override { active_->End(log); }
    const Part& Target() const override { return active_->Target(); }
    int EepromBlockSize() const override { return active_->EepromBlockSize(); }

    void DrainInput() override { active_->DrainInput(); }
    void PurgeInput(const char* text = nullptr) override { active_->PurgeInput(text); }
    bool ReadVersion(std::array<std::uint8_t, 4>& version) override { return active_->ReadVersion(version); }

    bool WritePage(int page, std::span<const std::uint8_t> data, std::string& error) override
    {
        return active_->WritePage(page, data, error);
    }
    bool WritePages(std::span<const int> pages, const std::uint8_t* image, const PageDone& done,
                    std::string& error) override
    {
        return active_->WritePages(pages, image, done, error);
    }
    bool ReadPage(int page, std::span<std::uint8_t> data, std::string& error) override
    {
        return active_->ReadPage(page, data, error);
    }
    bool ReadPageChecksums(std::span<const int> pages, std::span<std::uint32_t> checksums,
                           std::string& error) override
    {
        return active_->ReadPageChecksums(pages, checksums, error);
    }
    bool WriteEeprom(int address, std::span<const std::uint8_t> data, std::string& error) override
    {
        return active_->WriteEeprom(address, data, error);
    }
    bool ReadEeprom(int address, std::span<std::uint8_t> data, std::string& error) override
    {
        return active_->ReadEeprom(address, data, error);
    }
    bool ReadFuseBytes(std::array<std::uint8_t, 4>& fuses, std::string& error) override
    {
        return active_->ReadFuseBytes(fuses, error);
    }
    bool WriteLockBits(std::uint8_t lock, std::string& error) override { return active_->WriteLockBits(lock, error); }
    bool StartProgram(std::string& error) override { return active_->StartProgram(error); }
    bool WriteBuffer(std::span<const std::uint8_t> data, std::string& error) override
    {
        return active_->WriteBuffer(data, error);
    }
    bool ReadBuffer(std::span<std::uint8_t> data, std::string& error) override
    {
        return active_->ReadBuffer(data, error);
    }
    bool CompareBuffer(int page, std::string& error) override { return active_->CompareBuffer(page, error); }

private:
    BootLink& link_;
    AutoLoaderSettings settings_;
    ClassicLoader classic_;
    Link2Loader link2_;
    BootLoader* active_;
    bool classicJob_ = false;
};

// "classic" or "auto" as the command line and the profile write them.
bool ParseProtocolChoice(std::string_view text, ProtocolChoice& choice);

} // namespace tavlik
