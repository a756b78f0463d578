#pragma once
// The emulated loader's framed requests (docs/LINK2.md): what each does to the memories
// and what it answers, once a request has come whole with a good CRC. Pure functions on
// DeviceMemory, like BootloaderCommands; VirtualDevice and Link2Session add the line.
//
// The codes of the protocol come from wire/Link2Wire.h, as the firmware's and the
// host's do; the CRC and the building of frames are the device's own, written apart
// from the host's (protocol/Link2*) on purpose, as DeviceMemory.h says of the classic
// commands.

#include "emulator/DeviceMemory.h"
#include "wire/Link2Wire.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavlik::emulator {

constexpr std::uint8_t kLink2RequestStart = LINK2_REQUEST_START;
constexpr std::uint8_t kLink2ReplyStart = LINK2_REPLY_START;
// From the command on: the command, a page number and a page.
constexpr std::size_t kLink2MaxRequestBody = LINK2_MAX_REQUEST_BODY(kDevicePageSize);

// The part the emulated loader names: an ATmega644 on an 18.432 MHz crystal.
constexpr std::array<std::uint8_t, 3> kDeviceSignature = kDevicePart.DeviceSignature;
constexpr std::uint32_t kDeviceClockHz = 18'432'000;
constexpr std::array<std::uint8_t, 2> kLink2LoaderVersion{2, 0};

// Programming a page is its erase and its write, each as long as the datasheet allows;
// an erased page is only written.
constexpr std::int64_t kPageEraseMicros = kDevicePart.PageEraseMicros;
constexpr std::int64_t kPageWriteMicros = kDevicePart.PageWriteMicros;
// The CRC-32 of one page, bit by bit on the part.
constexpr std::int64_t kPageCrcMicros = 850;

// A change of the line rate that SET_RATE asked for, made once its reply has left.
struct RateRequest {
    bool Own = false; // back to the rate the board was found at
    std::uint16_t Ubrr = 0;
    bool DoubleSpeed = false;
};

struct Link2Result {
    // Whole reply frames, in the order they go out (READ_PAGES sends one per page).
    std::vector<std::vector<std::uint8_t>> Frames;
    std::int64_t ProcessingMicros = 100;
    bool Programs = false; // a page write: one page at a time, beside the line
    bool MemoryChanged = false;
    bool Started = false;
    std::optional<RateRequest> Rate;
};

// body: the command and its arguments. failingPage: a page that reads back other than
// written (-1: none), as a worn page does.
Link2Result ExecuteLink2(std::span<const std::uint8_t> body, DeviceMemory& memory, int failingPage = -1);

// The rate a UBRR and its double-speed bit make at the emulated loader's clock.
int RateOfSetting(std::uint16_t ubrr, bool doubleSpeed);

} // namespace tavlik::emulator
