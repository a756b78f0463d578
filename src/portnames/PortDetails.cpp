#include "portnames/PortListing.h"

namespace tavlik {

std::string PortDetails::UsbName() const
{
    if (!IsUsb())
        return {};
    return "usb:" + VendorId + ":" + ProductId + (Serial.empty() ? "" : ":" + Serial);
}

std::vector<PortDetails> PortLister::Describe()
{
    std::vector<PortDetails> ports;
    for (std::string& name : List())
        ports.push_back({std::move(name), {}, {}, {}, {}, {}});
    return ports;
}

} // namespace tavlik
