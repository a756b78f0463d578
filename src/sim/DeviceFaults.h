#pragma once
// Switchable faults of the virtual device.

#include <cstdint>

namespace tavlik::sim {

struct DeviceFaults {
    // Ignores everything: no reply at all.
    bool Silent = false;
    // Answers only the first N reply bytes of each command, then falls silent until
    // the next command (negative: off). Models lost bytes / a cut reply.
    int TruncateReplyAfter = -1;
    // Drops every Nth reply byte (0: off).
    int DropEveryNthByte = 0;
    // Replaces the code byte of every reply (0: off).
    std::uint8_t WrongCodeByte = 0;
    // Replaces the status byte '+' of every reply (0: off).
    std::uint8_t WrongStatusByte = 0;
    // Adds 1 to the checksum of every data block sent to the host.
    bool BadChecksum = false;
    // Flips data byte k of every data block it sends (negative: off), keeping the
    // checksum right, so that only a host-side comparison sees it.
    int CorruptDataByte = -1;
    // Sends these stray bytes after every complete reply (count 0: off).
    int StrayBytesAfterReply = 0;
    // Answers 'C' with 'E' (mismatch) whatever the buffer holds.
    bool CompareMismatch = false;
    // Sends bytes without end: a line that never goes quiet.
    bool Babble = false;
    // Delays the code byte of 'E' by this many microseconds (EEPROM write time).
    std::int64_t ExtraEepromDelayMicros = 0;
};

} // namespace tavlik::sim
