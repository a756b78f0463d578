// Boards and adapters by their USB ids.

#include "portnames/UsbBoards.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace tavlik::test {
namespace {

// The ids go in as hex text and are looked up twice, once for the line of text and once for the
// entry behind it.
TEST(UsbBoards, NameTheBoardsAndAdaptersByTheirIds)
{
    struct Case {
        const char* Vendor;
        const char* Product;
        const char* Text;
        const char* Loader;
    };
    const Case cases[] = {
        {"2341", "0043", "Arduino Uno (2341:0043)", "arduino"},
        {"2341", "0001", "Arduino Uno (2341:0001)", "arduino"},
        {"2A03", "0043", "Arduino Uno (2a03:0043)", "arduino"}, // any case
        {"2341", "0042", "Arduino Mega 2560 (2341:0042)", "wiring"},
        {"2341", "0010", "Arduino Mega 2560 (2341:0010)", "wiring"},
        {"1a86", "7523", "CH340 serial adapter (1a86:7523)", ""},
        {"10c4", "ea60", "CP210x serial adapter (10c4:ea60)", ""},
        {"0403", "6001", "FTDI FT232R serial adapter (0403:6001)", ""},
        {"067b", "2303", "PL2303 serial adapter (067b:2303)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Vendor) + ":" + c.Product);
        // 2A03 comes back as 2a03: the text shows the ids in lower case, not in the caller's
        // spelling.
        EXPECT_EQ(UsbBoardText(c.Vendor, c.Product), c.Text);
        const UsbBoard* board = FindUsbBoard(c.Vendor, c.Product);
        // Ends the test on a missing entry, because the next line reads through the pointer.
        ASSERT_NE(board, nullptr);
        EXPECT_STREQ(board->Loader, c.Loader);
    }
}

TEST(UsbBoards, IdsTheTableDoesNotKnowOrCannotBeIdsNameNothing)
{
    // An id is exactly four hex digits: 43 and 00431 fail on length, 23x1 on its x. strtol would
    // accept the sign in +043 and the space before 2341, so the digits need a check of their own.
    for (const auto& [vendor, product] : std::initializer_list<std::pair<const char*, const char*>>{
             {"16c0", "0483"}, {"", ""}, {"2341", ""}, {"2341", "43"}, {"2341", "00431"}, {"23x1", "0043"},
             {"2341", "+043"}, {" 2341", "0043"}}) {
        EXPECT_EQ(FindUsbBoard(vendor, product), nullptr) << vendor << ":" << product;
        EXPECT_EQ(UsbBoardText(vendor, product), "") << vendor << ":" << product;
    }
}

TEST(UsbBoards, EachPairOfIdsHasOneEntryAndEveryLoaderIsOneUsersCanName)
{
    std::set<std::pair<int, int>> seen;
    for (const UsbBoard& board : KnownUsbBoards()) {
        // insert gives false for a pair already in the set, so a duplicate is reported with its
        // board's name.
        EXPECT_TRUE(seen.insert({board.Vendor, board.Product}).second) << board.Name;
        EXPECT_TRUE(std::string(board.Loader).empty() || std::string(board.Loader) == "arduino" ||
                    std::string(board.Loader) == "wiring")
            << board.Name;
    }
}

} // namespace
} // namespace tavlik::test
