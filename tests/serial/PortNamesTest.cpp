/*
 * Pins down, table by table, which device path a port name stands for and which number it carries.
 */
#include "serial/PortNames.h"

#include <gtest/gtest.h>

namespace tavlik {
namespace {

// COMn in either case means /dev/ttyS(n-1). COM0, numbers too large and virtual have no path,
// while COM without a number is treated as an ordinary name under /dev.
TEST(PortNames, NamesMapToDevices)
{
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

// Digits earlier in the path do not count. No digits, or a number too large, gives 0, the same as
// ttyS0.
TEST(PortNames, TheNumberIsTheTrailingDigits)
{
    const std::pair<const char*, unsigned> cases[] = {
        {"COM12", 12}, {"/dev/ttyUSB3", 3}, {"ttyS0", 0}, {"virtual", 0}, {"", 0},
        {"/tmp/tavlik-0/sim7", 7}, {"x99999999999", 0}, {"COM007", 7},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(PortNumberOfName(name), number) << name;
}

} // namespace
} // namespace tavlik
