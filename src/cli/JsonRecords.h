#pragma once
// The objects of --json, one per line (JSON Lines): one per finished command, one
// summary per port. A text's bytes that are no UTF-8 (a file name in another encoding)
// are written as \udcNN escapes, one per byte, so that nothing is lost.

#include "portnames/PortListing.h"
#include "protocol/LoaderFacts.h"

#include <optional>
#include <string>
#include <vector>

namespace tavlik::cli {

// What a finished command learned besides its texts.
struct CommandFacts {
    std::optional<int> Mismatches; // verify commands that compared
    std::string Part;              // the device's part, for a command that used it; empty: none
    std::optional<std::vector<PortDetails>> Ports; // what the port listing found
    std::optional<LoaderFacts> Detected;           // what detect found
};

struct CommandRecord {
    std::string Port;
    std::string Command;  // "write-program", ...; "open" and "wait" for the steps before
    std::string Argument; // the FILE, the write-lock boxes; empty: none
    bool Ok = false;
    std::vector<std::string> Log; // the lines the log showed
    std::vector<std::string> Box; // the lines only a message box showed
    double Seconds = 0;
    CommandFacts Facts;
    std::string Loader; // the loader the run speaks ("classic", "arduino", "wiring")
};

struct PortSummary {
    std::string Port;
    bool Ok = false;
    std::string FailedCommand; // empty when ok
    std::string FailedText;
    double Seconds = 0;
};

std::string CommandRecordJson(const CommandRecord& record);
std::string PortSummaryJson(const PortSummary& summary);

} // namespace tavlik::cli
