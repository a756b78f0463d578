#include "cli/JsonRecords.h"

#include "parts/PartTable.h"
#include "portnames/UsbBoards.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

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

// The length of the valid UTF-8 sequence at text[at], 0 when the byte there begins none
// (a stray byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    const auto follows = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2) && follows(at + 3) ? 4 : 0;
    }
    return 0;
}

bool IsUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Length(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// A text as a JSON string in which nothing is lost: valid UTF-8 as it stands, and each
// byte that belongs to no UTF-8 sequence (a file name in another encoding) as the
// escape \udcNN, the lone surrogate that stands for byte NN in Python's
// "surrogateescape" (PEP 383), so that a script gets the exact name back.
std::string LosslessString(std::string_view text)
{
    std::string out = "\"";
    char escape[8];
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Length(text, at);
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", unsigned(c));
            out += escape;
            ++at;
            continue;
        }
        if (length == 1 && (c < 0x20 || c == '"' || c == '\\')) {
            const std::string quoted = json(std::string(1, char(c))).dump(); // as the dump escapes it
            out.append(quoted, 1, quoted.size() - 2);
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out + "\"";
}

// Every string of the object that is not UTF-8, as a placeholder that the dump keeps
// apart: the strings themselves, in the order of their placeholders.
void HoldBack(json& value, std::vector<std::string>& held)
{
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // A string that begins with the placeholder's mark goes the same way, so that
        // no text of a file or device can pass for a placeholder.
        if (!IsUtf8(text) || (!text.empty() && text.front() == '\x01')) {
            held.push_back(text);
            value = "\x01" + std::to_string(held.size() - 1) + "\x01";
        }
    } else if (value.is_structured()) {
        for (json& element : value)
            HoldBack(element, held);
    }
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

std::string OneLine(json object)
{
    // Texts come from files, devices and the command line: whatever they hold, the line
    // is one line, and the bytes of a text that is not UTF-8 are escaped, not replaced.
    std::vector<std::string> held;
    HoldBack(object, held);
    std::string line = object.dump(-1, ' ', false, json::error_handler_t::strict);
    for (std::size_t i = 0; i < held.size(); ++i) {
        const std::string placeholder = "\"\\u0001" + std::to_string(i) + "\\u0001\"";
        const std::size_t at = line.find(placeholder);
        if (at != std::string::npos)
            line.replace(at, placeholder.size(), LosslessString(held[i]));
    }
    return line;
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
