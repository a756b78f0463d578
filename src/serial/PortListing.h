#pragma once
// The machine's serial ports, in a stable order.

#include <string>
#include <vector>

namespace tavlik {

class PortLister {
public:
    virtual ~PortLister() = default;
    // Port names as CRs232::OpenPortByName takes them.
    virtual std::vector<std::string> List() = 0;
};

// Real ports from sysfs (USB and ACM adapters, on-board UARTs that are present),
// then every running tavlik-sim found in SimulatorDirectory().
class SystemPortLister final : public PortLister {
public:
    // sysRoot and devRoot let tests point the listing at a fake tree.
    explicit SystemPortLister(std::string sysRoot = "/sys", std::string devRoot = "/dev",
                              std::string simulatorDirectory = "");
    std::vector<std::string> List() override;

private:
    std::string sysRoot_;
    std::string devRoot_;
    std::string simulatorDirectory_;
};

// Where a running tavlik-sim keeps the link to its pseudo-terminal:
// $XDG_RUNTIME_DIR/tavlik, else /tmp/tavlik-<uid>.
std::string SimulatorDirectory();

} // namespace tavlik
