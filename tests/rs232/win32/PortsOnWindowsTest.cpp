// Ports by Windows' names and reasons: a missing COM port, a Linux name, a port on
// another machine and a busy port each open to the report that says why, with Windows'
// own error text and number.

#include "line/Clock.h"
#include "portnames/OpenFailureReason.h"
#include "rs232/DeviceFactory.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlik {
namespace {

TEST(PortsOnWindows, WhatDoesNotOpenIsReportedWithWindowsReason)
{
    const struct {
        const char* Port;
        int Error;
        const char* Advice;
    } cases[] = {
        {"COM200", 2, "(error 2): no such port; `tavlik-cli ports` lists the ports."},
        {"/dev/ttyUSB0", 2, "(error 2): Windows names its ports COM1 to COM256; `tavlik-cli ports` lists them."},
        {"COM0", 2, "(error 2): Windows names its ports COM1 to COM256"},
        {"rfc2217://board.lab:4000", 50,
         "(error 50): ports on other machines (rfc2217://) need an RFC 2217 client, which the Windows build does not "
         "have; run tavlik-cli on Linux for them."},
    };
    SystemClock clock;
    StandardDeviceFactory factory(clock, nullptr);
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(factory.Open(c.Port, error), nullptr) << c.Port;
        EXPECT_EQ(error, c.Error) << c.Port;
        const std::string report = OpenFailureReason(c.Port, error);
        EXPECT_EQ(report.rfind("\nSystem: ", 0), 0u) << report;
        EXPECT_NE(report.find(c.Advice), std::string::npos) << report;
        EXPECT_EQ(report.find("errno"), std::string::npos) << "Windows' numbers are no errno: " << report;
    }
}

TEST(PortsOnWindows, ABusyPortAndAMissingVirtualDeviceAreNamed)
{
    EXPECT_NE(OpenFailureReason("COM3", 5).find("(error 5): another program has COM3 open."), std::string::npos);
    EXPECT_NE(OpenFailureReason("virtual", 19).find("this program has no virtual device."), std::string::npos);
    EXPECT_NE(OpenFailureReason("COM3", 31).find("(error 31): COM3 has no device behind it."), std::string::npos);
}

} // namespace
} // namespace tavlik
