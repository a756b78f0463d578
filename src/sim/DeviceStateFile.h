#pragma once
// The device's memories on disk (tavlik-sim --state): flash, EEPROM, fuse and lock
// bytes and version bytes, in a small versioned binary format of our own with a
// CRC-32 at the end. The page buffer is RAM on the device and is not kept.

#include "emulator/DeviceMemory.h"

#include <string>

namespace tavlik::sim {

enum class StateLoad { Loaded, Missing, Refused };

// Missing leaves memory as it was. Refused (unreadable, wrong size, damaged, another
// format) leaves memory as it was and puts the reason in error.
StateLoad LoadDeviceState(const std::string& path, emulator::DeviceMemory& memory, std::string& error);

// Replaces the file atomically (temporary file in the same directory, then rename).
bool SaveDeviceState(const std::string& path, const emulator::DeviceMemory& memory, std::string& error);

} // namespace tavlik::sim
