// The lines of the ports command.

#include "cli/CommandRunner.h"

#include <gtest/gtest.h>

namespace tavlik::test {
namespace {

TEST(PortListingLine, NameThenWhatIsKnownTwoSpacesApart)
{
    EXPECT_EQ(cli::PortListingLine({"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_A6-if00-port0", "0403", "6001",
                                    "A6", "FT232R USB UART"}),
              "/dev/ttyUSB0  FTDI FT232R serial adapter (0403:6001)  /dev/serial/by-id/usb-FTDI_A6-if00-port0  "
              "usb:0403:6001:A6  FT232R USB UART");
    EXPECT_EQ(cli::PortListingLine({"/dev/ttyACM0", "", "2341", "0043", "", "Uno"}),
              "/dev/ttyACM0  Arduino Uno (2341:0043)  usb:2341:0043  Uno");
    // Ids the table does not know: the ids alone, in the usb: name.
    EXPECT_EQ(cli::PortListingLine({"/dev/ttyACM1", "", "16c0", "0483", "", "Teensy"}),
              "/dev/ttyACM1  usb:16c0:0483  Teensy");
    EXPECT_EQ(cli::PortListingLine({"/dev/ttyS0", "", "", "", "", ""}), "/dev/ttyS0");
}

} // namespace
} // namespace tavlik::test
