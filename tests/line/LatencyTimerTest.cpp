// The latency-timer hint against a fake sysfs tree.

#include "line/LatencyTimer.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavlik::test {
namespace {

TEST(LatencyTimerHint, OnlyATimerAbove1msGivesTheHint)
{
    // The values 1 and 2 stand on the two sides of the limit. "2" also has no line end, so the
    // number must be read with or without one.
    const struct {
        const char* Name;
        const char* TimerText; // null: no latency_timer file
        bool Hint;
    } cases[] = {
        {"FTDI default", "16\n", true},
        {"lowered", "1\n", false},
        {"two", "2", true},
        {"no timer (not FTDI)", nullptr, false},
        {"unreadable text", "fast\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a new tree, so that the case without a timer file cannot find the file of
        // the case before it.
        test::TempDir sys;
        const std::filesystem::path device = std::filesystem::path(sys.Path()) / "class/tty/ttyUSB3/device";
        std::filesystem::create_directories(device);
        // For null the device folder exists but the file does not, which is a different case from
        // the empty file in the last row.
        if (c.TimerText != nullptr)
            test::WriteWholeFile((device / "latency_timer").string(), c.TimerText);
        const std::string hint = LatencyTimerHint("/dev/ttyUSB3", sys.Path());
        EXPECT_EQ(!hint.empty(), c.Hint) << hint;
    }
}

TEST(LatencyTimerHint, SaysHowToLowerTheTimerOfTheLinkedDevice)
{
    test::TempDir sys;
    const std::filesystem::path device = std::filesystem::path(sys.Path()) / "class/tty/ttyUSB0/device";
    std::filesystem::create_directories(device);
    test::WriteWholeFile((device / "latency_timer").string(), "16\n");
    // A /dev/serial/by-id name is a link to the kernel's device name.
    test::TempDir dev;
    // An empty plain file is enough as the link's target, because the hint needs the target's name
    // and not a real port.
    test::WriteWholeFile(dev / "ttyUSB0", "");
    std::filesystem::create_symlink(dev / "ttyUSB0", dev / "usb-FTDI_FT232R_A1-if00-port0");

    const std::string hint = LatencyTimerHint(dev / "usb-FTDI_FT232R_A1-if00-port0", sys.Path());
    // The text must name ttyUSB0 and not the link, and its command must point at the very file the
    // 16 was read from, under the root passed in.
    EXPECT_EQ(hint, "ttyUSB0: the adapter holds each reply for its latency timer of 16 ms; for the fast link "
                    "lower it to 1 ms: echo 1 | sudo tee " +
                        (device / "latency_timer").string());
}

} // namespace
} // namespace tavlik::test
