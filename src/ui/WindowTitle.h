#pragma once
// The main window's title: where the window works, "Tavlik - /dev/ttyUSB0, 115200", and,
// once the host knows them, the part and the loader on the other end.

#include <QString>

#include <string>

namespace tavlik {

// The loader of the classic protocol, as users see its name.
inline constexpr const char* kClassicLoaderName = "classic";

struct DeviceIdentity {
    std::string Part;   // empty: not known
    std::string Loader; // empty: not known
};

// "Tavlik - PORT, RATE" and then ", PART" and ", LOADER" where known. The classic
// loader with its own part adds nothing: that is the window's default. A port that is
// not open says so after its name.
QString WindowTitleText(const std::string& portName, int baudRate, const DeviceIdentity& device,
                        bool portOpen = true);

} // namespace tavlik
