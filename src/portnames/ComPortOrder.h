#pragma once
// Windows' serial ports as the system lists them: the values of
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (a driver's device name, the port's name) and the
// USB ids in a device's instance id, read without asking the system.

#include <string>
#include <vector>

namespace tavlik {

// The highest COM number Windows' own port dialogs offer.
inline constexpr unsigned kHighestComPort = 256;

// The number of "COM<n>" (any letter case, n from 1 to kHighestComPort), else 0.
unsigned ComPortNumber(const std::string& name);

// The values' ports as "COM<n>", each once, in the order of their numbers; values
// that name no such port are left out.
struct DeviceMapValue {
    std::string Device; // "\Device\Serial0", "\Device\VCP0"
    std::string Port;   // "COM1"
};
std::vector<std::string> ComPortsInOrder(const std::vector<DeviceMapValue>& values);

// "USB\VID_2341&PID_0043\75735323" gives 2341, 0043 and the serial number; FTDI's
// "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000" gives the ids and A50285BI. A serial
// number that Windows made up (it holds '&') is none. False when the text holds no ids.
struct InstanceUsbIds {
    std::string VendorId;  // four lower-case hexadecimal digits
    std::string ProductId;
    std::string Serial;
};
bool UsbIdsOfInstance(const std::string& instanceId, InstanceUsbIds& ids);

} // namespace tavlik
