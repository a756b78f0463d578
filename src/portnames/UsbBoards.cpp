/*
 * Looks up USB ids in a fixed table and gives the board's name and loader family. The lookups turn
 * the id texts into numbers and search the table from the top, so ids that do not parse and ids
 * that are not listed both end as null or an empty text. The entries are constants that live as
 * long as the program, so callers may keep the pointers and the span.
 */
#include "portnames/UsbBoards.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

namespace tavlik {
namespace {

// The boards' own USB chips first (the ATmega16U2 or 8U2 of an Uno or a Mega answers as
// the board, with the ids of its maker), then the serial adapters that clones, Nanos
// and home-made boards carry, which say nothing about the loader behind them.
constexpr UsbBoard kBoards[] = {
    {0x2341, 0x0001, "Arduino Uno", "arduino"},
    {0x2341, 0x0043, "Arduino Uno", "arduino"},
    {0x2341, 0x0243, "Genuino Uno", "arduino"},
    {0x2a03, 0x0001, "Arduino Uno", "arduino"},
    {0x2a03, 0x0043, "Arduino Uno", "arduino"},
    {0x2341, 0x0010, "Arduino Mega 2560", "wiring"},
    {0x2341, 0x0042, "Arduino Mega 2560", "wiring"},
    {0x2341, 0x0242, "Genuino Mega 2560", "wiring"},
    {0x2a03, 0x0010, "Arduino Mega 2560", "wiring"},
    {0x2a03, 0x0042, "Arduino Mega 2560", "wiring"},
    {0x2341, 0x003f, "Arduino Mega ADK", "wiring"},
    {0x2341, 0x0044, "Arduino Mega ADK", "wiring"},
    {0x2341, 0x003b, "Arduino USB serial adapter", ""},
    {0x2341, 0x0045, "Arduino USB serial adapter", ""},
    {0x1a86, 0x7523, "CH340 serial adapter", ""},
    {0x1a86, 0x5523, "CH341 serial adapter", ""},
    {0x1a86, 0x55d4, "CH9102 serial adapter", ""},
    {0x10c4, 0xea60, "CP210x serial adapter", ""},
    {0x10c4, 0xea70, "CP2105 serial adapter", ""},
    {0x10c4, 0xea71, "CP2108 serial adapter", ""},
    {0x0403, 0x6001, "FTDI FT232R serial adapter", ""},
    {0x0403, 0x6010, "FTDI FT2232 serial adapter", ""},
    {0x0403, 0x6011, "FTDI FT4232 serial adapter", ""},
    {0x0403, 0x6014, "FTDI FT232H serial adapter", ""},
    {0x0403, 0x6015, "FTDI FT-X serial adapter", ""},
    {0x067b, 0x2303, "PL2303 serial adapter", ""},
    {0x067b, 0x23a3, "PL2303GC serial adapter", ""},
};

// Exactly four digits, which always fit 16 bits. from_chars takes no "0x" and stops at the first
// character that is no digit, so "12zz" is caught by comparing end with the end of the text.
bool ParseId(std::string_view text, std::uint16_t& id)
{
    if (text.size() != 4)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::span<const UsbBoard> KnownUsbBoards() { return kBoards; }

const UsbBoard* FindUsbBoard(std::string_view vendorId, std::string_view productId)
{
    std::uint16_t vendor = 0, product = 0;
    if (!ParseId(vendorId, vendor) || !ParseId(productId, product))
        return nullptr;
    // The first entry with both ids wins, so a second entry with the same pair would never be
    // found.
    const auto found = std::find_if(std::begin(kBoards), std::end(kBoards), [&](const UsbBoard& board) {
        return board.Vendor == vendor && board.Product == product;
    });
    return found == std::end(kBoards) ? nullptr : &*found;
}

std::string UsbBoardText(std::string_view vendorId, std::string_view productId)
{
    const UsbBoard* board = FindUsbBoard(vendorId, productId);
    if (board == nullptr)
        return {};
    // The ids take nine characters and the terminating zero. They are printed from the table, not
    // from the arguments, so "2A03" and "0043" give "Arduino Uno (2a03:0043)" in lower case.
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", board->Vendor, board->Product);
    return std::string(board->Name) + " (" + ids + ")";
}

} // namespace tavlik
