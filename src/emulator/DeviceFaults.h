#pragma once
// Switchable faults of the virtual device. Each reply is shaped by the faults in force
// when its request completes, so they can be switched at any time between commands.

#include <cstdint>

namespace tavlik::emulator {

// An extra EEPROM write time that puts the code byte of 'E' into the host's fourth
// read attempt (the host reads it up to four times, 300 ms each).
constexpr std::int64_t kFourthAttemptEepromDelayMicros = 1'000'000;

struct DeviceFaults {
    // Ignores everything: no reply at all, and requests are not carried out.
    bool Silent = false;
    // Answers only the first N reply bytes of each command, then falls silent until
    // the next command (negative: off). Models lost bytes / a cut reply.
    int TruncateReplyAfter = -1;
    // Drops every Nth reply byte, counted across replies (0: off).
    int DropEveryNthByte = 0;
    // Replaces the code byte of every reply (0: off).
    std::uint8_t WrongCodeByte = 0;
    // Replaces the status byte of every reply (0: off).
    std::uint8_t WrongStatusByte = 0;
    // Adds 1 to the checksum of every data block sent to the host.
    bool BadChecksum = false;
    // Flips data byte k of every data block it sends (negative: off), keeping the
    // checksum right, so that only a host-side comparison sees it.
    int CorruptDataByte = -1;
    // Sends this many stray bytes after every reply (0: off).
    int StrayBytesAfterReply = 0;
    // The value of each stray byte.
    std::uint8_t StrayByte = '~';
    // Answers 'C' with 'E' (mismatch) whatever the buffer holds.
    bool CompareMismatch = false;
    // Sends bytes without end at the line rate: a line that never goes quiet.
    // Replies still get through, between two babbled bytes.
    bool Babble = false;
    // Delays the code byte of a successful 'E' by this many microseconds on top of
    // the EEPROM write time.
    std::int64_t ExtraEepromDelayMicros = 0;
    // Flips bit 0 of the Nth byte the device receives, counted from 1 since it was
    // made: noise on the way to the device (0: off).
    std::uint64_t FlipReceivedByte = 0;
    // A framed page write of this page reads back other than written, as a worn page
    // does (negative: off).
    int FailingPage = -1;
    // A framed rate switch goes to a rate next to the one asked for, which the host's
    // end cannot meet: the new rate never answers.
    bool RateSwitchUnanswered = false;
};

} // namespace tavlik::emulator
