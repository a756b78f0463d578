/*
 * Checks the decoder for terminal input in which the driver marks bad characters: 0xff 0xff stands
 * for one real 0xff, and 0xff 0x00 followed by a byte stands for a character received with an
 * error, or for a break. A sequence may be cut anywhere between two reads, so the decoder holds
 * its unfinished start until the next Decode or until Flush.
 */
#include "line/MarkedInput.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavlik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MarkedInput, DecodesDoubledMarksAndErrorMarksAcrossSplitReads)
{
    struct Case {
        const char* Name;
        std::vector<Bytes> Reads;
        Bytes Out;
        bool Error;
    };
    const Case cases[] = {
        {"plain", {{1, 2, 0, 3}}, {1, 2, 0, 3}, false},
        {"real 0xff", {{0xff, 0xff, 7}}, {0xff, 7}, false},
        {"0xff split", {{5, 0xff}, {0xff, 6}}, {5, 0xff, 6}, false},
        {"error mark", {{1, 0xff, 0x00, 0x41, 2}}, {1, 2}, true},
        {"error mark split", {{1, 0xff}, {0x00}, {0x41, 2}}, {1, 2}, true},
        {"break", {{0xff, 0x00, 0x00}}, {}, true},
        {"unfinished", {{9, 0xff, 0x00}}, {9}, false},
        {"not a driver sequence", {{0xff, 0x12}}, {0xff, 0x12}, false},
    };
    for (const Case& c : cases) {
        MarkedInput decoder;
        std::deque<std::uint8_t> out;
        bool error = false;
        // Decode stands before the || so that it runs for each read. With the operands swapped,
        // the reads after an error would be skipped and their bytes missing from the output.
        for (const Bytes& read : c.Reads)
            error = decoder.Decode(read.data(), read.size(), out) || error;
        EXPECT_EQ(Bytes(out.begin(), out.end()), c.Out) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
    }
}

TEST(MarkedInput, FlushGivesUpAnUnfinishedSequence)
{
    MarkedInput decoder;
    std::deque<std::uint8_t> out;
    const Bytes raw = {3, 0xff, 0x00};
    EXPECT_FALSE(decoder.Decode(raw.data(), raw.size(), out));
    decoder.Flush(out);
    EXPECT_EQ(Bytes(out.begin(), out.end()), raw);
    const Bytes next = {4};
    decoder.Decode(next.data(), next.size(), out);
    // The 4 arrives as a plain byte because Flush also ended the sequence. Were 0xff 0x00 still
    // pending, the 4 would be swallowed as its third byte.
    EXPECT_EQ(out.back(), 4);
    EXPECT_EQ(out.size(), 4u);
}

} // namespace
} // namespace tavlik::test
