/*
 * Couples an emulated device to an in-memory serial port and a manual clock, so that a test can
 * send a request and get each reply byte with the microsecond of its arrival. Exchange is Send
 * followed by single-byte reads that end at the first timeout. The free functions build the
 * request bytes.
 */
#pragma once
// A host end on the virtual device through the in-memory serial line, in virtual time.

#include "line/Clock.h"
#include "line/MemorySerialDevice.h"
#include "emulator/VirtualDevice.h"

#include <cstdint>
#include <vector>

namespace tavlik::test {

struct TimedByte {
    std::uint8_t Byte;
    std::int64_t At;
};

inline std::vector<std::uint8_t> WithChecksum(std::vector<std::uint8_t> data)
{
    unsigned sum = 0;
    for (std::uint8_t b : data)
        sum += b;
    // Makes the data and the checksum add up to 0 modulo 256: the bytes 0 to 15 sum to 120, so 136
    // is appended.
    data.push_back(std::uint8_t(-sum));
    return data;
}

inline std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::vector<std::uint8_t> Sequence(int first, int count)
{
    std::vector<std::uint8_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back(std::uint8_t(first + i));
    return v;
}

class SimLine {
public:
    explicit SimLine(emulator::DeviceMemory memory = emulator::DeviceMemory(), bool paceReplies = true)
        : device(std::move(memory), paceReplies), serial(device, clock)
    {
        SerialConfig config;
        config.BaudRate = 9600;
        config.Parity = SerialConfig::EvenParity;
        config.StopBits = SerialConfig::TwoStopBits;
        serial.SetConfig(config);
        // Has to outlast the longest silence before a reply byte, or ReadTimed stops too early; an
        // 'E' write needs 54400 us and one character, well under 100 ms.
        SetReadTimeoutMillis(100);
    }

    void SetReadTimeoutMillis(std::uint32_t ms)
    {
        SerialTimeouts timeouts;
        timeouts.ReadTotalTimeoutConstant = ms;
        serial.SetTimeouts(timeouts);
    }

    // Returns once the last byte is on the far end, as a blocking write does.
    void Send(const std::vector<std::uint8_t>& bytes)
    {
        std::size_t sent = 0;
        serial.Write(bytes.data(), bytes.size(), sent);
    }

    // Reads byte by byte until one read times out.
    std::vector<TimedByte> ReadTimed()
    {
        std::vector<TimedByte> got;
        for (;;) {
            std::uint8_t b = 0;
            std::size_t n = 0;
            serial.Read(&b, 1, n);
            if (n == 0)
                return got;
            // After a read the clock stands at the byte's arrival, so the current time is its time
            // stamp.
            got.push_back({b, clock.NowMicros()});
        }
    }

    std::vector<std::uint8_t> ReadAll()
    {
        std::vector<std::uint8_t> bytes;
        for (const TimedByte& t : ReadTimed())
            bytes.push_back(t.Byte);
        return bytes;
    }

    std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& request)
    {
        Send(request);
        return ReadAll();
    }

    // The order of these members matters: serial is constructed from device and clock, so both
    // have to be declared before it.
    ManualClock clock{1'000'000};
    emulator::VirtualDevice device;
    MemorySerialDevice serial;
};

} // namespace tavlik::test
