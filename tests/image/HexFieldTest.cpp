#include "image/HexField.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tavlik::test {
namespace {

// How a field converts. These are the cases the record checks turn on: what still
// gives a value, and what is "not convertible".
struct FieldCase {
    std::string Text;
    int Width;
    bool Converts;
    unsigned Value;
};

const FieldCase kFieldCases[] = {
    {"1F", 2, true, 0x1F},
    {"a5", 2, true, 0xA5},
    {"AbCd", 4, true, 0xABCD},
    {"123", 2, true, 0x12},      // the width stops it
    {"f", 2, true, 0xF},         // one digit, then the line's end
    {"f\n", 2, true, 0xF},       // one digit, then the line feed
    {"7g", 2, true, 0x7},        // stops at the first non-digit
    {" 1", 2, true, 0x1},        // a leading blank is skipped ...
    {"  12", 2, true, 0x12},     // ... and does not count towards the width
    {"\n 7", 2, true, 0x7},      // any white space, line feeds included
    {"+f", 2, true, 0xF},        // a sign counts towards the width
    {"-1", 2, true, 0xFF},       // negative: two's complement, cut to the field
    {"-fff", 4, true, 0xF001},
    {"0x", 2, true, 0x0},        // the prefix's "0" is a digit
    {"0x5", 2, true, 0x0},       // the width ends inside the prefix
    {"0x12", 4, true, 0x12},
    {"0Xg", 4, true, 0x0},
    {"-0x", 2, true, 0x0},
    {"+0x1", 4, true, 0x1},
    {"", 2, false, 0},           // end of the text
    {"\n", 2, false, 0},         // only white space before the end
    {"  \r\n", 4, false, 0},
    {"zz", 2, false, 0},         // not a digit
    {"g0", 2, false, 0},
    {"x1", 2, false, 0},
    {"+", 2, false, 0},          // a sign alone
    {"-g", 2, false, 0},
    {"+-1", 2, false, 0},
    {":0", 2, false, 0},
};

TEST(ScanHexField, ConvertsLikeTheCLibrary)
{
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE("text \"" + c.Text + "\" width " + std::to_string(c.Width));
        unsigned value = 0xDEAD;
        const char* text = c.Text.c_str();
        EXPECT_EQ(ScanHexField(text, text + c.Text.size() + 1, c.Width, value), c.Converts);
        EXPECT_EQ(value, c.Converts ? c.Value : 0xDEADu);
    }
}

// Every short text over the characters that matter gives what sscanf gives with
// "%02x" and "%04x".
TEST(ScanHexField, AgreesWithSscanfOnEveryShortText)
{
    const std::string alphabet = " \n+-0x9aFg";
    std::vector<std::string> texts{""};
    for (std::size_t length = 1, first = 0; length <= 5; ++length) {
        const std::size_t last = texts.size();
        for (std::size_t i = first; i < last; ++i)
            for (char c : alphabet)
                texts.push_back(texts[i] + c);
        first = last;
    }
    for (const std::string& text : texts) {
        for (int width : {2, 4}) {
            const char* format = width == 2 ? "%02x" : "%04x";
            unsigned expected = 0;
            const bool converts = std::sscanf(text.c_str(), format, &expected) == 1;
            unsigned value = 0;
            ASSERT_EQ(ScanHexField(text.c_str(), text.c_str() + text.size() + 1, width, value), converts)
                << "\"" << text << "\" width " << width;
            if (converts) {
                ASSERT_EQ(value, expected & (width == 2 ? 0xFFu : 0xFFFFu)) << "\"" << text << "\" width " << width;
            }
        }
    }
}

TEST(ScanHexField, StopsAtTheLimit)
{
    const char text[] = "  1234";
    unsigned value = 0;
    EXPECT_FALSE(ScanHexField(text, text + 2, 2, value)); // only the blanks are inside
    EXPECT_TRUE(ScanHexField(text, text + 3, 4, value));
    EXPECT_EQ(value, 0x1u);
}

} // namespace
} // namespace tavlik::test
