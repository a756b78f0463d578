#pragma once
// Only serial ports are ports: a terminal that is someone's screen and keyboard (the
// controlling terminal, a console, a virtual terminal) or another user's
// pseudo-terminal is not opened, since the probe and a page of binary would go to it
// and the port is taken exclusively.

#include "portnames/SimulatorLink.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace tavlik {

// Why the character device at path is no port to open; nothing when it may be tried
// (or is no character device at all, which the open itself refuses).
std::optional<SimulatorLinkRefusal> TerminalRefused(const std::string& path, uid_t user);

// Every reason a local port path is not opened: a registration link that cannot be
// trusted, then a terminal that is no serial port.
std::optional<SimulatorLinkRefusal> PortPathRefused(const std::string& path, uid_t user);

} // namespace tavlik
