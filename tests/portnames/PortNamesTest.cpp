/*
 * Checks the two conversions of port names, from a name to the device path that is opened and from
 * a name to its port number. Both are tables of a name and its expected result, and no row depends
 * on another.
 */
#include "portnames/PortNames.h"

#include <gtest/gtest.h>

#include <climits>

namespace tavlik::test {
namespace {

TEST(PortNames, NamesMapToDevices)
{
    // COM names count from 1 and ttyS devices from 0, so COM12 is /dev/ttyS11. COM0 and a number
    // too large to hold give no path, while COMX has no number and is treated as a plain name
    // under /dev.
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM12", "/dev/ttyS11"},
        {"com3", "/dev/ttyS2"},
        {"COM0", ""},
        {"COM99999999999", ""},
        {"COMX", "/dev/COMX"},
        {"COM", "/dev/COM"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/home/me/sim0", "/home/me/sim0"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"pts/3", "/dev/pts/3"},
        {"virtual", ""},
        {"", ""},
        {"a-rather-long-kernel-name-beyond-fifteen", "/dev/a-rather-long-kernel-name-beyond-fifteen"},
    };
    for (const auto& [name, device] : cases)
        EXPECT_EQ(DevicePathForPort(name), device) << name;
}

TEST(PortNames, TheNumberOfANameIsTheOneThatOpensItAgain)
{
    // Overflow differs by kind: a COM number stops at INT_MAX, while ttyS and trailing digits fall
    // back to 0. COM-2 keeps its sign through the conversion, which makes it 4294967294 with a
    // 32-bit unsigned.
    const std::pair<const char*, unsigned> cases[] = {
        // COM names: atoi from the fourth character.
        {"COM12", 12}, {"COM007", 7}, {"com3", 3}, {"COM3x", 3}, {"COM 4", 4}, {"COMX", 0}, {"COM", 0},
        {"COM-2", unsigned(-2)}, {"COM99999999999", unsigned(INT_MAX)},
        // The on-board UARTs: /dev/ttyS<n> is COM<n+1>.
        {"/dev/ttyS0", 1}, {"/dev/ttyS2", 3}, {"ttyS2", 3}, {"/dev/ttyS31", 32}, {"/dev/ttyS", 0},
        {"/dev/ttyS99999999999", 0},
        // Every other name: its trailing digits.
        {"/dev/ttyUSB3", 3}, {"/dev/ttySAC2", 2}, {"/tmp/tavlik-0/sim7", 7}, {"virtual", 0}, {"", 0},
        {"x99999999999", 0}, {"Нет СОМ портов", 0},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(PortNumberOfName(name), number) << name;
}

} // namespace
} // namespace tavlik::test
