/*
 * Turns a port name into the device to open by searching a listing that the caller supplies; the
 * code itself opens no device and follows no link. ResolvePortName picks the route from the form
 * of the name: a usb: name is parsed into a pattern and compared with each listed port, a by-id
 * path is compared as text, and other names pass through without a lookup. Nothing is kept between
 * calls, so an answer is only as current as the listing passed in.
 */
#include "portnames/PortResolver.h"

#include <cctype>

namespace tavlik {
namespace {

constexpr const char* kUsbPrefix = "usb:";

struct UsbPattern {
    unsigned Vendor = 0;
    unsigned Product = 0;
    bool HasSerial = false;
    std::string Serial;
};

// Four digits at most keep the value within 0xffff, and shorter ids pass: "403" gives 0x403. After
// a bad digit value holds what was read so far, so use it only when the result is true.
bool ParseHexId(const std::string& text, unsigned& value)
{
    if (text.empty() || text.size() > 4)
        return false;
    value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c))
                                          ? c - '0'
                                          : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    return true;
}

// "usb:VID:PID" or "usb:VID:PID:SERIAL"; the serial may hold colons of its own.
bool ParseUsbName(const std::string& name, UsbPattern& pattern)
{
    if (!IsUsbPortName(name))
        return false;
    const std::string rest = name.substr(4);
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos)
        return false;
    // Without a serial this is npos, and the length computed from it below wraps to a huge count
    // that substr cuts at the end of the text: "1a86:7523" still gives 7523.
    const std::size_t serialColon = rest.find(':', colon + 1);
    if (!ParseHexId(rest.substr(0, colon), pattern.Vendor) ||
        !ParseHexId(rest.substr(colon + 1, serialColon - colon - 1), pattern.Product))
        return false;
    if (serialColon != std::string::npos) {
        pattern.HasSerial = true;
        pattern.Serial = rest.substr(serialColon + 1);
        // A trailing colon, as in "usb:1a86:7523:", is refused instead of being taken for a name
        // that accepts any serial.
        if (pattern.Serial.empty())
            return false;
    }
    return true;
}

// Ids are compared as numbers, so letter case and leading zeros do not matter: "usb:403:6001" fits
// a port listed as 0403 and 6001. A serial has to be equal character by character.
bool Matches(const UsbPattern& pattern, const PortDetails& port)
{
    unsigned vendor = 0;
    unsigned product = 0;
    return port.IsUsb() && ParseHexId(port.VendorId, vendor) && ParseHexId(port.ProductId, product) &&
           vendor == pattern.Vendor && product == pattern.Product &&
           (!pattern.HasSerial || port.Serial == pattern.Serial);
}

std::string Candidates(const std::vector<const PortDetails*>& ports, bool byId)
{
    std::string text;
    for (const PortDetails* port : ports) {
        text += text.empty() ? "" : ", ";
        text += (byId ? port->ById : port->UsbName()) + " (" + port->Name + ")";
    }
    return text;
}

PortResolution ResolveUsb(const std::string& name, const std::vector<PortDetails>& ports)
{
    UsbPattern pattern;
    if (!ParseUsbName(name, pattern))
        return {{}, UsbPortNameError(name)};
    // Both lists point into the caller's listing, so they must not outlive this call; the result
    // takes copies of the texts.
    std::vector<const PortDetails*> matching;
    std::vector<const PortDetails*> usb;
    for (const PortDetails& port : ports) {
        if (port.IsUsb())
            usb.push_back(&port);
        if (Matches(pattern, port))
            matching.push_back(&port);
    }
    // Two boards with equal ids are an error, not a pick of the first, since the caller would
    // otherwise open an arbitrary one.
    if (matching.size() == 1)
        return {matching.front()->Name, {}};
    if (matching.empty())
        return {{}, "no port matches " + name + "; " +
                        (usb.empty() ? "no USB serial port is plugged in" : "USB ports: " + Candidates(usb, false))};
    return {{}, std::to_string(matching.size()) + " ports match " + name + ": " + Candidates(matching, false) +
                    (pattern.HasSerial ? "" : "; add the serial number")};
}

PortResolution ResolveById(const std::string& name, const std::vector<PortDetails>& ports)
{
    std::vector<const PortDetails*> linked;
    for (const PortDetails& port : ports) {
        if (port.ById == name)
            return {port.Name, {}};
        if (!port.ById.empty())
            linked.push_back(&port);
    }
    return {{}, "no port " + name + "; " +
                    (linked.empty() ? "no port has a by-id link" : "by-id links: " + Candidates(linked, true))};
}

} // namespace

bool IsUsbPortName(const std::string& name)
{
    return name.compare(0, 4, kUsbPrefix) == 0;
}

std::string UsbPortNameError(const std::string& name)
{
    UsbPattern pattern;
    if (!IsUsbPortName(name) || ParseUsbName(name, pattern))
        return {};
    return "bad USB port name '" + name + "' (usb:VID:PID[:SERIAL], the ids in hexadecimal)";
}

bool IsByIdPath(const std::string& name, const std::string& devRoot)
{
    const std::string directory = devRoot + "/serial/by-id/";
    // The directory alone, with nothing after its last slash, is no link name.
    return name.size() > directory.size() && name.compare(0, directory.size(), directory) == 0;
}

PortResolution ResolvePortName(const std::string& name, const std::vector<PortDetails>& ports,
                               const std::string& devRoot)
{
    if (IsUsbPortName(name))
        return ResolveUsb(name, ports);
    if (IsByIdPath(name, devRoot))
        return ResolveById(name, ports);
    return {name, {}};
}

} // namespace tavlik
