#pragma once
// The boot lock bits in the lock byte (as ReadFuseBytes returns it and WriteLockBits
// takes it): BLB01, BLB02, BLB11, BLB12 at bits 2 to 5. A bit at 0 means that its
// restriction is programmed; the other bits stay 1.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavlik {

inline constexpr int kFirstLockBit = 2; // BLB01

// Which of BLB01, BLB02, BLB11, BLB12 lockByte programs.
constexpr std::array<bool, 4> ProgrammedLockBits(std::uint8_t lockByte)
{
    std::array<bool, 4> programmed{};
    for (std::size_t i = 0; i < programmed.size(); ++i)
        programmed[i] = (lockByte & (1u << (kFirstLockBit + i))) == 0;
    return programmed;
}

// The lock byte that programs the restrictions given, every other bit at 1.
constexpr std::uint8_t LockByteOf(const std::array<bool, 4>& programmed)
{
    std::uint8_t lock = 0xFF;
    for (std::size_t i = 0; i < programmed.size(); ++i)
        if (programmed[i])
            lock &= std::uint8_t(~(1u << (kFirstLockBit + i)));
    return lock;
}

} // namespace tavlik
