#include "portnames/ComPortOrder.h"

#include <algorithm>
#include <cctype>

namespace tavlik {
namespace {

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsHex(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The four hexadecimal digits after key ("VID_") in text, or empty.
std::string IdAfter(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos || at + key.size() + 4 > text.size())
        return {};
    const std::string id = text.substr(at + key.size(), 4);
    return IsHex(id) ? Lower(id) : std::string();
}

} // namespace

unsigned ComPortNumber(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6 || Upper(name.substr(0, 3)) != "COM" || name[3] == '0')
        return 0;
    unsigned number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        number = number * 10 + unsigned(name[i] - '0');
    }
    return number <= kHighestComPort ? number : 0;
}

std::vector<std::string> ComPortsInOrder(const std::vector<DeviceMapValue>& values)
{
    std::vector<unsigned> numbers;
    for (const DeviceMapValue& value : values) {
        if (const unsigned number = ComPortNumber(value.Port); number != 0)
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> ports;
    for (const unsigned number : numbers)
        ports.push_back("COM" + std::to_string(number));
    return ports;
}

bool UsbIdsOfInstance(const std::string& instanceId, InstanceUsbIds& ids)
{
    const std::string upper = Upper(instanceId);
    const std::string vendor = IdAfter(upper, "VID_");
    const std::string product = IdAfter(upper, "PID_");
    if (vendor.empty() || product.empty())
        return false;
    ids.VendorId = vendor;
    ids.ProductId = product;
    ids.Serial.clear();
    if (upper.rfind("FTDIBUS\\", 0) == 0) {
        // The serial number follows the ids, with the adapter's port letter appended.
        const std::size_t plus = instanceId.find('+', upper.find("PID_"));
        const std::size_t end = instanceId.find('\\', plus);
        if (plus != std::string::npos && end != std::string::npos && end > plus + 2)
            ids.Serial = instanceId.substr(plus + 1, end - plus - 2);
        return true;
    }
    const std::size_t last = instanceId.rfind('\\');
    if (last != std::string::npos && last + 1 < instanceId.size()) {
        const std::string serial = instanceId.substr(last + 1);
        if (serial.find('&') == std::string::npos && upper.find("VID_") < last)
            ids.Serial = serial;
    }
    return true;
}

} // namespace tavlik
