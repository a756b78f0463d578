#include "cli/JsonRecords.h"

#include "parts/PartTable.h"
#include "portnames/UsbBoards.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace tavlik::cli {
namespace {

// Kept in the order written, so that a person reading the lines finds the port first.
using json = nlohmann::ordered_json;

json TextOrNull(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

// Milliseconds are what a person or a database wants of a command's time.
double Rounded(double seconds)
{
    return std::round(seconds * 1000.0) / 1000.0;
}

json PortsJson(const std::vector<PortDetails>& ports)
{
    json list = json::array();
    for (const PortDetails& port : ports) {
        const UsbBoard* board = FindUsbBoard(port.VendorId, port.ProductId);
        list.push_back({
            {"name", port.Name},
            {"board", board ? json(board->Name) : json(nullptr)},
            {"vendor_id", TextOrNull(port.VendorId)},
            {"product_id", TextOrNull(port.ProductId)},
            {"serial", TextOrNull(port.Serial)},
            {"product", TextOrNull(port.Product)},
            {"by_id", TextOrNull(port.ById)},
        });
    }
    return list;
}

json DetectedJson(const LoaderFacts& facts)
{
    json object = {{"family", facts.Family}, {"version", facts.Version}};
    if (facts.Target) {
        const Part& part = *facts.Target;
        object["part"] = part.Name;
        object["signature"] = SignatureText(part.DeviceSignature);
        object["flash"] = part.FlashSize;
        object["page"] = part.PageSize;
        object["boot_section"] = part.BootStart;
        object["eeprom"] = part.EepromSize;
    } else {
        for (const char* key : {"part", "signature", "flash", "page", "boot_section", "eeprom"})
            object[key] = nullptr;
    }
    object["baud"] = facts.Baud;
    object["faster_rates"] = facts.FasterRates;
    return object;
}

std::string OneLine(const json& object)
{
    // Texts come from files, devices and the command line: whatever they hold, the line
    // stays valid UTF-8 and one line.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string CommandRecordJson(const CommandRecord& record)
{
    json object = {
        {"type", "command"},
        {"port", record.Port},
        {"command", record.Command},
        {"argument", TextOrNull(record.Argument)},
        {"ok", record.Ok},
        {"log", record.Log},
        {"box", record.Box},
        {"seconds", Rounded(record.Seconds)},
    };
    if (record.Facts.Mismatches)
        object["mismatches"] = *record.Facts.Mismatches;
    if (record.Facts.Ports)
        object["ports"] = PortsJson(*record.Facts.Ports);
    if (record.Facts.Detected)
        object["detected"] = DetectedJson(*record.Facts.Detected);
    object["loader"] = record.Loader;
    object["part"] = TextOrNull(record.Facts.Part);
    return OneLine(object);
}

std::string PortSummaryJson(const PortSummary& summary)
{
    return OneLine({
        {"type", "summary"},
        {"port", summary.Port},
        {"ok", summary.Ok},
        {"failed_command", TextOrNull(summary.FailedCommand)},
        {"text", TextOrNull(summary.FailedText)},
        {"seconds", Rounded(summary.Seconds)},
    });
}

} // namespace tavlik::cli
