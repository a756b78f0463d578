#pragma once
// What answered on a port, as tavlik-cli detect and the window's link test tell it:
// the loader family and its version, the part and its sizes where the loader names
// them, the rate it answered at, and for Link 2 the faster rates its clock makes.

#include "protocol/BoardLoaders.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavlik {

struct LoaderFacts {
    std::string Family;          // "Link 2", "classic", "arduino (optiboot, STK500v1)", ...
    std::string Version;         // the loader's, "2.0"
    std::optional<Part> Target;  // the part the loader named; none: it cannot tell
    int Baud = 0;                // the rate it answered at
    std::vector<int> FasterRates; // for a job (Link 2's rate switch), in rising order
};

// After a link test on the loader that served it: versions as the test read them.
LoaderFacts FactsOf(const BoardLoaders& loaders, const CRs232& port, const std::array<std::uint8_t, 4>& versions);

// One line, without "\r\n": "Link 2 2.0, ATmega1284P (signature 1E 97 05): flash 131072
// bytes in 256-byte pages, boot section at 0x1F000, EEPROM 4096 bytes; at 115200 baud;
// faster rates for a job: 230400, ...".
std::string FactsLine(const LoaderFacts& facts);

} // namespace tavlik
