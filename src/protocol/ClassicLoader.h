#pragma once
// The classic loader behind the loader boundary: the twelve commands of ClassicLink, with
// every byte and text of the commands as they are. They move 256-byte pages numbered
// in one byte and 16-byte EEPROM blocks, so they reach the first 64 KB of flash and
// 4 KB of EEPROM: on the classic part, all of it; on a part the user names, what of it
// they reach, in their own 256-byte pages.

#include "bootloader/BootLoader.h"
#include "parts/PartTable.h"
#include "protocol/ClassicLink.h"

#include <string>

namespace tavlik {

class ClassicLoader final : public BootLoader, public PageBuffer {
public:
    explicit ClassicLoader(ClassicLink& link, const Part& part = kClassicPart);
    // Target() may point into the object.
    ClassicLoader(const ClassicLoader&) = delete;
    ClassicLoader& operator=(const ClassicLoader&) = delete;

    ClassicLink& Link() { return link_; }

    std::string_view Name() const override { return "classic"; }
    Abilities Can() const override;
    // Nothing is sent: the classic commands need no preparing, and tell nothing about
    // the part.
    bool Begin(const LoaderLog&, std::string&) override { return true; }
    void End(const LoaderLog&) override {}
    const Part& Target() const override;
    int EepromBlockSize() const override { return kEepromBlockSize; }

    void DrainInput() override { link_.DrainInput(); }
    void PurgeInput(const char* text = nullptr) override { link_.PurgeInput(text); }
    bool ReadVersion(std::array<std::uint8_t, 4>& version, std::string& error) override;

    bool WritePage(int page, std::span<const std::uint8_t> data, std::string& error) override;
    bool ReadPage(int page, std::span<std::uint8_t> data, std::string& error) override;
    bool WriteEeprom(int address, std::span<const std::uint8_t> data, std::string& error) override;
    bool ReadEeprom(int address, std::span<std::uint8_t> data, std::string& error) override;
    bool ReadFuseBytes(std::array<std::uint8_t, 4>& fuses, std::string& error) override;
    bool WriteLockBits(std::uint8_t lock, std::string& error) override;
    bool StartProgram(std::string& error) override;

    PageBuffer* Buffer() override { return this; }
    bool WriteBuffer(std::span<const std::uint8_t> data, std::string& error) override;
    bool ReadBuffer(std::span<std::uint8_t> data, std::string& error) override;
    bool CompareBuffer(int page, std::string& error) override;

private:
    ClassicLink& link_;
    std::string name_; // of target_, when the commands reach only part of the flash
    Part target_;
};

} // namespace tavlik
