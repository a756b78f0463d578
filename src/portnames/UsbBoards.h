#pragma once
// Boards and serial adapters by their USB vendor and product ids: the name a user knows
// them by and, for a board whose USB chip is its own, the loader it ships with, so that
// the port listing can name the board and --loader auto can try that loader first.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavlik {

struct UsbBoard {
    std::uint16_t Vendor;
    std::uint16_t Product;
    const char* Name;   // "Arduino Uno", "CH340 serial adapter"
    const char* Loader; // the loader family it ships with ("arduino", "wiring"); empty: any
};

std::span<const UsbBoard> KnownUsbBoards();
// The board of the ids as the port listing gives them (four hexadecimal digits each,
// any case); null when they are none the table knows.
const UsbBoard* FindUsbBoard(std::string_view vendorId, std::string_view productId);
// "Arduino Uno (2341:0043)"; empty when the ids are none the table knows.
std::string UsbBoardText(std::string_view vendorId, std::string_view productId);

} // namespace tavlik
