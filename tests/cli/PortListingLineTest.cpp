// The lines of the ports command.

#include "cli/CommandRunner.h"

#include <gtest/gtest.h>

namespace tavlik::test {
namespace {

TEST(PortListingLine, NameThenWhatIsKnownTwoSpacesApart)
{
    EXPECT_EQ(cli::PortListingLine({"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_A6-if00-port0", "0403", "6001",
                                    "A6", "FT232R USB UART"}),
              "/dev/ttyUSB0  /dev/serial/by-id/usb-FTDI_A6-if00-port0  usb:0403:6001:A6  FT232R USB UART");
    // An empty field drops out together with its separator: without a serial number the usb part
    // ends at 0043 with no colon after it.
    EXPECT_EQ(cli::PortListingLine({"/dev/ttyACM0", "", "2341", "0043", "", "Uno"}), "/dev/ttyACM0  usb:2341:0043  Uno");
    // Without USB ids the whole usb part goes, and no blanks trail.
    EXPECT_EQ(cli::PortListingLine({"/dev/ttyS0", "", "", "", "", ""}), "/dev/ttyS0");
}

} // namespace
} // namespace tavlik::test
