#pragma once
// What a boot loader can do, as a set the jobs test before they start: a job that
// needs what the loader lacks ends at once with one text (CannotText) instead of
// timing out on the line.

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace tavlik {

enum class Ability : std::uint8_t {
    ReadVersion,   // ReadVersion: the loader's and the program's versions
    WriteFlash,    // WritePage, WritePages
    ReadFlash,     // ReadPage
    WriteEeprom,   // WriteEeprom
    ReadEeprom,    // ReadEeprom
    ReadFuses,     // ReadFuseBytes: fuse and lock bytes
    WriteLock,     // WriteLockBits
    StartProgram,  // StartProgram
    PageBuffer,    // WriteBuffer, ReadBuffer, CompareBuffer: what the self tests use
    PageChecksums, // ReadPageChecksums: the jobs then skip and verify by checksum
};

class Abilities {
public:
    constexpr Abilities() = default;
    constexpr Abilities(std::initializer_list<Ability> abilities)
    {
        for (Ability ability : abilities)
            bits_ |= Bit(ability);
    }

    constexpr bool Has(Ability ability) const { return (bits_ & Bit(ability)) != 0; }
    // The first ability of needed (in the order of the enumeration) that this set lacks.
    constexpr std::optional<Ability> FirstMissing(Abilities needed) const
    {
        for (int i = 0; i < 32; ++i) {
            const auto ability = static_cast<Ability>(i);
            if (needed.Has(ability) && !Has(ability))
                return ability;
        }
        return std::nullopt;
    }
    constexpr Abilities With(Abilities more) const { return FromBits(bits_ | more.bits_); }
    constexpr Abilities Without(Abilities less) const { return FromBits(bits_ & ~less.bits_); }
    constexpr bool operator==(const Abilities&) const = default;

private:
    static constexpr std::uint32_t Bit(Ability ability) { return std::uint32_t(1) << unsigned(ability); }
    static constexpr Abilities FromBits(std::uint32_t bits)
    {
        Abilities set;
        set.bits_ = bits;
        return set;
    }
    std::uint32_t bits_ = 0;
};

} // namespace tavlik
