// Ports that keep their names: the details of a fake sysfs and /dev tree, and the
// "usb:" and by-id names resolved against them.

#include "portnames/PortListing.h"
#include "portnames/PortResolver.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavlik::test {
namespace {

namespace fs = std::filesystem;

// A fake /sys and /dev: USB devices with the kernel's layout (the tty's device link
// points below the device's interface) and /dev/serial/by-id links.
class FakeMachine {
public:
    // Each value becomes a sysfs attribute file of the device. An empty Serial writes no file at
    // all, like a device that reports no serial number.
    struct Usb {
        std::string Vendor, Product, Serial, ProductText;
    };
    // kind "acm": the device link is the interface; "serial": the interface's child.
    void AddUsb(const std::string& tty, const std::string& busPath, const Usb& usb, bool serialAdapter)
    {
        // For busPath "1-1" the device is .../usb1/1-1 and its interface .../usb1/1-1/1-1:1.0. The
        // ids are written beside the interface, not in it, so a reader that starts at the tty's
        // device link has to climb one level for an "acm" port and two for a serial adapter.
        const fs::path device = Sys() / "devices/pci0000:00/usb1" / busPath;
        fs::path interface = device / (busPath + ":1.0");
        fs::path target = serialAdapter ? interface / tty : interface;
        // Creates the whole chain, the device directory included. It must come before the Write
        // calls, since an ofstream does not create missing directories and would fail silently.
        fs::create_directories(target);
        Write(device / "idVendor", usb.Vendor);
        Write(device / "idProduct", usb.Product);
        if (!usb.Serial.empty())
            Write(device / "serial", usb.Serial);
        Write(device / "product", usb.ProductText);
        AddTty(tty, target);
    }
    void AddUart(const std::string& tty)
    {
        // No directory above this one holds an idVendor, which is what sets this port apart from
        // the USB ones.
        const fs::path target = Sys() / "devices/platform/serial8250" / tty;
        fs::create_directories(target);
        AddTty(tty, target);
        // Must follow AddTty, which creates the class entry that this file goes into.
        Write(Sys() / "class/tty" / tty / "type", "4");
    }
    void AddById(const std::string& link, const std::string& tty)
    {
        fs::create_directories(Dev() / "serial/by-id");
        // The target is relative to serial/by-id, so "../../ttyUSB0" is ttyUSB0 directly under the
        // fake dev. No such node is created there, so the link dangles, and the listing is still
        // expected to report it.
        fs::create_symlink("../../" + tty, Dev() / "serial/by-id" / link);
    }
    SystemPortLister Lister() const { return SystemPortLister(Sys().string(), Dev().string(), root.File("nosim")); }
    std::string DevPath(const std::string& name) const { return (Dev() / name).string(); }
    fs::path Sys() const { return fs::path(root.Path()) / "sys"; }
    fs::path Dev() const { return fs::path(root.Path()) / "dev"; }

private:
    void AddTty(const std::string& tty, const fs::path& target)
    {
        fs::create_directories(Sys() / "class/tty" / tty);
        fs::create_symlink(target, Sys() / "class/tty" / tty / "device");
    }
    // The trailing newline imitates sysfs. The expected ids and product texts have none, so the
    // listing has to strip it.
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text << "\n"; }

    test::TempDir root;
};

// GoogleTest constructs a new fixture for each test, so every test gets its own machine in its own
// temporary directory.
class PortsByDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first two adapters share vendor and product and differ only in serial number, which
        // makes "usb:0403:6001" ambiguous. The Arduino has no serial number, so its name stops
        // after the product id.
        machine.AddUsb("ttyUSB0", "1-1", {"0403", "6001", "A600AB", "FT232R USB UART"}, true);
        machine.AddUsb("ttyUSB1", "1-2", {"0403", "6001", "A600CD", "FT232R\x1b[2J USB UART"}, true);
        machine.AddUsb("ttyACM0", "1-3", {"2341", "0043", "", "Arduino Uno"}, false);
        machine.AddUart("ttyS0");
        machine.AddById("usb-FTDI_FT232R_USB_UART_A600AB-if00-port0", "ttyUSB0");
        machine.AddById("usb-FTDI_FT232R_USB_UART_A600CD-if00-port0", "ttyUSB1");
    }
    std::string ById(const std::string& link) const { return machine.DevPath("serial/by-id/" + link); }

    FakeMachine machine;
};

TEST_F(PortsByDevice, TheListingCarriesTheUsbIdsAndTheByIdLinks)
{
    SystemPortLister lister = machine.Lister();
    // The order is by kind, not by the order of SetUp: ttyACM0 is added third and comes first.
    const std::vector<PortDetails> ports = lister.Describe();
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].Name, machine.DevPath("ttyACM0"));
    EXPECT_EQ(ports[0].UsbName(), "usb:2341:0043"); // no serial number
    EXPECT_EQ(ports[0].Product, "Arduino Uno");
    EXPECT_EQ(ports[0].ById, "");
    EXPECT_EQ(ports[1].Name, machine.DevPath("ttyUSB0"));
    EXPECT_EQ(ports[1].UsbName(), "usb:0403:6001:A600AB");
    EXPECT_EQ(ports[1].ById, ById("usb-FTDI_FT232R_USB_UART_A600AB-if00-port0"));
    EXPECT_EQ(ports[1].Product, "FT232R USB UART");
    // Only the escape byte itself is dropped; the printable "[2J" after it stays in the text.
    EXPECT_EQ(ports[2].Product, "FT232R[2J USB UART"); // no escape reaches a terminal
    EXPECT_EQ(ports[3].Name, machine.DevPath("ttyS0"));
    EXPECT_FALSE(ports[3].IsUsb());
    EXPECT_EQ(ports[3].ById, "");

    // The names alone, as the window's list shows them, in the same order.
    const std::vector<std::string> names = lister.List();
    ASSERT_EQ(names.size(), ports.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], ports[i].Name);
}

TEST_F(PortsByDevice, StableNamesOpenTheOnePortTheyMatch)
{
    SystemPortLister lister = machine.Lister();
    const std::vector<PortDetails> ports = lister.Describe();
    const std::string dev = machine.Dev().string();
    struct Case {
        std::string Name;
        std::string Device;     // empty: an error
        std::string ErrorParts; // in the error, each separated by '|'
    };
    // Ids compare by value, so 403 finds 0403 and 43 finds 0043, but five digits as in 04031 are
    // malformed. A name without a serial number resolves only if a single port has that vendor and
    // product: 2341:0043 does, 0403:6001 matches two and fails with both candidates listed.
    const Case cases[] = {
        {"usb:0403:6001:A600CD", machine.DevPath("ttyUSB1"), ""},
        {"usb:403:6001:A600AB", machine.DevPath("ttyUSB0"), ""}, // leading zeros may go
        {"usb:2341:0043", machine.DevPath("ttyACM0"), ""},
        {"usb:2341:43", machine.DevPath("ttyACM0"), ""},
        {"usb:0403:6001:a600ab", "", "no port matches"}, // serial numbers keep their case
        {"usb:0403:6001", "", "2 ports match usb:0403:6001|usb:0403:6001:A600AB (" + machine.DevPath("ttyUSB0") +
                                  ")|usb:0403:6001:A600CD|add the serial number"},
        {"usb:0403:6001:ZZZ", "", "no port matches usb:0403:6001:ZZZ|USB ports: usb:2341:0043 ("},
        {"usb:1234:5678", "", "no port matches|usb:0403:6001:A600CD ("},
        {"usb:0403", "", "bad USB port name 'usb:0403'"},
        {"usb:04031:6001", "", "bad USB port name"},
        {"usb:0403:60g1", "", "bad USB port name"},
        {"usb:0403:6001:", "", "bad USB port name"},
        {ById("usb-FTDI_FT232R_USB_UART_A600CD-if00-port0"), machine.DevPath("ttyUSB1"), ""},
        {ById("usb-gone-if00"), "", "no port " + ById("usb-gone-if00") + "|by-id links: " +
                                        ById("usb-FTDI_FT232R_USB_UART_A600AB-if00-port0")},
        {"ttyS0", "ttyS0", ""}, // every other name stands for itself
        {"virtual", "virtual", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fake dev root is passed along so that by-id paths below it are recognised; they do
        // not begin with /dev.
        const PortResolution resolution = ResolvePortName(c.Name, ports, dev);
        // A failed resolution leaves DeviceName empty, so this line checks the error rows too.
        EXPECT_EQ(resolution.DeviceName, c.Device);
        if (c.Device.empty()) {
            std::string rest = c.ErrorParts;
            // Walks the parts between bars. For "no port matches|usb:0403:6001:A600CD (" the first
            // bar is at 15, so the next round starts at 16. The last part has no bar, and the npos
            // test ends the loop there: npos + 1 wraps to 0 and would check the same part forever.
            for (std::size_t bar; !rest.empty(); rest = bar == std::string::npos ? "" : rest.substr(bar + 1)) {
                bar = rest.find('|');
                EXPECT_NE(resolution.Error.find(rest.substr(0, bar)), std::string::npos) << resolution.Error;
            }
        } else {
            EXPECT_EQ(resolution.Error, "");
        }
    }
}

TEST(PortResolver, AMachineWithoutUsbPortsSaysSo)
{
    // One port with a name and nothing else, so there are no candidates to list and the errors end
    // in their "none" wording. The dev root is left to its default, under which
    // /dev/serial/by-id/x counts as a by-id name.
    const std::vector<PortDetails> ports = {{"/dev/ttyS0", {}, {}, {}, {}, {}}};
    EXPECT_EQ(ResolvePortName("usb:0403:6001", ports).Error,
              "no port matches usb:0403:6001; no USB serial port is plugged in");
    EXPECT_EQ(ResolvePortName("/dev/serial/by-id/x", ports).Error,
              "no port /dev/serial/by-id/x; no port has a by-id link");
}

} // namespace
} // namespace tavlik::test
