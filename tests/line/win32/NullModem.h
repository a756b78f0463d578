#pragma once
// The two linked COM ports (a null modem) that the Win32 device's tests run on, from
// TAVLIK_TEST_NULL_MODEM ("COM2,COM3"), which scripts/test-windows links as two
// pseudo-terminals under Wine.

#include "line/Clock.h"
#include "line/win32/Win32SerialDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tavlik::test {

inline std::wstring DevicePath(const std::string& port) { return L"\\\\.\\" + std::wstring(port.begin(), port.end()); }

// Opens both ends, each at 115200 8N1; skips the test when the ports are not given.
// The caller goes on only when the test is neither skipped nor failed.
inline void OpenNullModem(Clock& clock, std::unique_ptr<Win32SerialDevice>& device,
                          std::unique_ptr<Win32SerialDevice>& peer)
{
    const char* ports = std::getenv("TAVLIK_TEST_NULL_MODEM");
    if (ports == nullptr || std::string(ports).find(',') == std::string::npos)
        GTEST_SKIP() << "needs two linked COM ports in TAVLIK_TEST_NULL_MODEM (scripts/test-windows)";
    const std::string both = ports;
    const std::size_t comma = both.find(',');
    int error = 0;
    device = Win32SerialDevice::Open(DevicePath(both.substr(0, comma)), clock, error);
    ASSERT_TRUE(device) << "error " << error;
    peer = Win32SerialDevice::Open(DevicePath(both.substr(comma + 1)), clock, error);
    ASSERT_TRUE(peer) << "error " << error;
    SerialConfig line;
    line.BaudRate = 115200;
    line.Parity = SerialConfig::NoParity;
    line.StopBits = SerialConfig::OneStopBit;
    ASSERT_TRUE(device->SetConfig(line));
    ASSERT_TRUE(peer->SetConfig(line));
}

} // namespace tavlik::test
