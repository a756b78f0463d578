#pragma once
// The machine's serial ports, in a stable order.

#include <string>
#include <vector>

namespace tavlik {

// A listed port and what the system knows about it; empty where it knows nothing.
struct PortDetails {
    std::string Name;      // as List() gives it
    std::string ById;      // its /dev/serial/by-id link
    std::string VendorId;  // USB ids: four lower-case hexadecimal digits
    std::string ProductId;
    std::string Serial;    // USB serial number
    std::string Product;   // USB product text
    bool IsUsb() const { return !VendorId.empty() && !ProductId.empty(); }
    // "usb:VID:PID:SERIAL", without ":SERIAL" when there is none; empty when not USB.
    std::string UsbName() const;
};

class PortLister {
public:
    virtual ~PortLister() = default;
    // Port names as CRs232::OpenPortByName takes them.
    virtual std::vector<std::string> List() = 0;
    // The same ports in the same order, with their details.
    virtual std::vector<PortDetails> Describe();
};

// Real ports from sysfs (USB and ACM adapters, on-board UARTs that are present),
// then every running tavlik-sim found in SimulatorDirectory().
class SystemPortLister final : public PortLister {
public:
    // sysRoot and devRoot let tests point the listing at a fake tree.
    explicit SystemPortLister(std::string sysRoot = "/sys", std::string devRoot = "/dev",
                              std::string simulatorDirectory = "");
    std::vector<std::string> List() override;
    std::vector<PortDetails> Describe() override;

private:
    std::string sysRoot_;
    std::string devRoot_;
    std::string simulatorDirectory_;
};

// Where a running tavlik-sim keeps the link to its pseudo-terminal:
// $XDG_RUNTIME_DIR/tavlik (when absolute), else /tmp/tavlik-<uid>.
std::string SimulatorDirectory();

} // namespace tavlik
