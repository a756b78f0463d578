#pragma once
// Port names that keep meaning the same board after a replug: "usb:VID:PID[:SERIAL]"
// and /dev/serial/by-id links, looked up in the port listing.

#include "portnames/PortListing.h"

#include <string>
#include <vector>

namespace tavlik {

// The name starts with "usb:" (well formed or not).
bool IsUsbPortName(const std::string& name);
// Why a "usb:" name is malformed; empty when it is good.
std::string UsbPortNameError(const std::string& name);

// A link under <devRoot>/serial/by-id.
bool IsByIdPath(const std::string& name, const std::string& devRoot = "/dev");

struct PortResolution {
    std::string DeviceName; // what to open; empty when the name matched no single port
    std::string Error;      // why not, listing the candidates
};

// USB names and by-id links become the one listed port they match; every other name
// stands for itself.
PortResolution ResolvePortName(const std::string& name, const std::vector<PortDetails>& ports,
                               const std::string& devRoot = "/dev");

} // namespace tavlik
