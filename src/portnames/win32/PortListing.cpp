#include "portnames/PortListing.h"

#include "line/win32/WideText.h"
#include "portnames/ComPortOrder.h"

#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>

#include <algorithm>
#include <map>

namespace tavlik {
namespace {

// A registry string as read, without the terminating zeros it may or may not have.
std::wstring RegistryText(const wchar_t* data, DWORD bytes)
{
    std::wstring text(data, bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// Every value of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: what the drivers have registered.
std::vector<DeviceMapValue> SerialCommValues()
{
    std::vector<DeviceMapValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        wchar_t data[256];
        DWORD nameLength = DWORD(std::size(name));
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        values.push_back({Utf8FromWide(std::wstring(name, nameLength)), Utf8FromWide(RegistryText(data, dataBytes))});
    }
    RegCloseKey(key);
    return values;
}

// The USB ids and product text of each present port device, by its COM name, from
// SetupAPI. Ports that no USB device stands behind are not in it.
std::map<std::string, PortDetails> UsbPortDevices()
{
    std::map<std::string, PortDetails> found;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        wchar_t portName[64];
        DWORD bytes = sizeof portName;
        DWORD type = 0;
        const bool named = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(portName),
                                            &bytes) == ERROR_SUCCESS &&
                           type == REG_SZ;
        RegCloseKey(key);
        if (!named)
            continue;
        const std::string port = Utf8FromWide(RegistryText(portName, bytes));
        if (ComPortNumber(port) == 0)
            continue;
        wchar_t instance[512];
        if (!SetupDiGetDeviceInstanceIdW(set, &device, instance, DWORD(std::size(instance)), nullptr))
            continue;
        InstanceUsbIds ids;
        if (!UsbIdsOfInstance(Utf8FromWide(instance), ids))
            continue;
        PortDetails details;
        details.VendorId = ids.VendorId;
        details.ProductId = ids.ProductId;
        details.Serial = ids.Serial;
        wchar_t product[256];
        DEVPROPTYPE propertyType = 0;
        if (SetupDiGetDevicePropertyW(set, &device, &DEVPKEY_Device_BusReportedDeviceDesc, &propertyType,
                                      reinterpret_cast<BYTE*>(product), sizeof product, &bytes, 0) &&
            propertyType == DEVPROP_TYPE_STRING)
            details.Product = Utf8FromWide(RegistryText(product, bytes));
        found["COM" + std::to_string(ComPortNumber(port))] = std::move(details);
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

} // namespace

SystemPortLister::SystemPortLister(std::string sysRoot, std::string devRoot, std::string simulatorDirectory)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)), simulatorDirectory_(std::move(simulatorDirectory))
{
}

std::vector<std::string> SystemPortLister::List() { return ComPortsInOrder(SerialCommValues()); }

std::vector<PortDetails> SystemPortLister::Describe()
{
    const std::map<std::string, PortDetails> usb = UsbPortDevices();
    std::vector<PortDetails> ports;
    for (std::string& name : List()) {
        const auto known = usb.find(name);
        PortDetails details = known != usb.end() ? known->second : PortDetails{};
        details.Name = std::move(name);
        ports.push_back(std::move(details));
    }
    return ports;
}

// No simulator runs on Windows: tavlik-sim needs a pseudo-terminal.
std::string SimulatorDirectory() { return {}; }

} // namespace tavlik
