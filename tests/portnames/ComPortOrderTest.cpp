// Windows' port listing from what HKLM\HARDWARE\DEVICEMAP\SERIALCOMM holds, and the USB ids
// read from a device's instance id: the system's data given as text, so that these run
// everywhere.

#include "portnames/ComPortOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlik {
namespace {

TEST(ComPortOrder, PortsAreListedOnceInTheOrderOfTheirNumbers)
{
    // Sorted as text, COM12 would come before COM2; the order must be by number. The name com7 is
    // listed in capitals, and COM3, held by two drivers, appears once.
    const std::vector<DeviceMapValue> values = {
        {"\\Device\\VCP0", "COM12"},    {"\\Device\\Serial0", "COM1"},   {"\\Device\\USBSER000", "COM3"},
        {"\\Device\\Serial1", "COM2"},  {"\\Device\\ProlificSerial0", "com7"},
        {"\\Device\\Other", "COM3"},    // a second driver claiming the same number
        {"\\Device\\Silabser0", "COM256"},
    };
    EXPECT_EQ(ComPortsInOrder(values),
              (std::vector<std::string>{"COM1", "COM2", "COM3", "COM7", "COM12", "COM256"}));
}

TEST(ComPortOrder, ValuesThatNameNoComPortAreLeftOut)
{
    // Each value but the last breaks one rule: no number, out of the range 1 to 256, a leading
    // zero, trailing text, another prefix, or more digits than 32 bits can hold. COM4 at the end
    // shows that bad values do not stop the listing.
    const std::vector<DeviceMapValue> values = {
        {"\\Device\\Serial0", ""},       {"\\Device\\Serial1", "COM0"},   {"\\Device\\Serial2", "COM257"},
        {"\\Device\\Serial3", "COM01"},  {"\\Device\\Serial4", "COM1x"},  {"\\Device\\Serial5", "LPT1"},
        {"\\Device\\Serial6", "COM"},    {"\\Device\\Serial7", "COM99999999999"},
        {"\\Device\\Serial8", "COM4"},
    };
    EXPECT_EQ(ComPortsInOrder(values), (std::vector<std::string>{"COM4"}));
    EXPECT_TRUE(ComPortsInOrder({}).empty());
}

TEST(ComPortOrder, ComNumbersRunFromOneTo256InAnyLetterCase)
{
    // Zero means that the name is no COM port, which is why COM0 can't be one. Signs, spaces and
    // leading zeros are refused, not skipped.
    const struct {
        const char* Name;
        unsigned Number;
    } cases[] = {{"COM1", 1}, {"com9", 9}, {"Com10", 10}, {"COM256", 256}, {"COM257", 0}, {"COM0", 0},
                 {"COM", 0},  {"COM-1", 0}, {"COM 1", 0}, {"COM1 ", 0},   {"COM007", 0}, {"/dev/ttyS0", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ComPortNumber(c.Name), c.Number) << c.Name;
}

TEST(ComPortOrder, UsbIdsAndSerialNumbersComeFromTheInstanceId)
{
    // Vendor and product come back in lower case, so 1A86 becomes 1a86, while the serial keeps its
    // case. The FTDIBUS form joins its parts with plus signs and has one more letter after the
    // serial: A50285BIA gives A50285BI. Ids of fewer than four digits, as in VID_12, are refused.
    const struct {
        const char* Instance;
        bool Usb;
        const char* Vendor;
        const char* Product;
        const char* Serial;
    } cases[] = {
        {"USB\\VID_2341&PID_0043\\75735323233351F0D1A1", true, "2341", "0043", "75735323233351F0D1A1"},
        {"USB\\VID_1A86&PID_7523\\5&2E1D6B2&0&3", true, "1a86", "7523", ""}, // made up by Windows
        {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", true, "0403", "6001", "A50285BI"},
        {"USB\\VID_10C4&PID_EA60&MI_00\\6&1B2E0C4&0&0000", true, "10c4", "ea60", ""},
        {"ACPI\\PNP0501\\1", false, "", "", ""},
        {"USB\\VID_12&PID_34\\X", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so an empty serial can't be hidden by the one before.
        InstanceUsbIds ids;
        ASSERT_EQ(UsbIdsOfInstance(c.Instance, ids), c.Usb) << c.Instance;
        if (!c.Usb)
            continue;
        EXPECT_EQ(ids.VendorId, c.Vendor) << c.Instance;
        EXPECT_EQ(ids.ProductId, c.Product) << c.Instance;
        EXPECT_EQ(ids.Serial, c.Serial) << c.Instance;
    }
}

} // namespace
} // namespace tavlik
