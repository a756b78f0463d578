/*
 * Feeds small Intel HEX texts to the reader and checks what comes back: result, counts, message
 * box, log text and image bytes. Cases() builds the table, mostly through Ok and Fails, with
 * Linear and LinearCountingBeyond changing the options of a finished case. Each case runs twice,
 * once through ReadHex with a recording window and once through ParseHex without one, so both
 * entries are held to the same table. Separate tests then cover what a table row cannot express:
 * the order of box and log, the stream position after the end record, and two loads into the same
 * image.
 */
#include "HexTestSupport.h"

#include "image/IntelHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tavlik::test {
namespace {

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text must not be longer than length, or the unsigned subtraction wraps and append throws.
// Rec("0100000012") has 13 characters, so padding to 1022 adds 1009 blanks. The long-line cases
// rest on that number: whatever follows the 1022nd character is read as a new record, and must
// begin with a colon.
std::string PadTo(std::string text, std::size_t length) { return text.append(length - text.size(), ' '); }

// Builds the success message that is expected in both the box and the log: the address in decimal,
// then in lower-case hex without leading zeros. Address 0x12 gives "Max Real Data Address = 18 (12
// h)". With 0x7FFFFFFF the text takes 47 characters, so the buffer has room to spare.
std::string MaxAddressReport(int address)
{
    char text[64];
    std::snprintf(text, sizeof text, "Max Real Data Address = %d (%x h)", address, static_cast<unsigned>(address));
    return text;
}

// Count 00, address 0000, type 01 and checksum FF, as 01 + FF leaves a low byte of 0. It brings
// its own line feed, so cases append it directly after a finished line.
const std::string kEnd = ":00000001FF\n";

// One row of the table. It is an aggregate filled by position, so a new field in the middle would
// shift the values in Ok, Fails and the one row written out by hand; the options stand last, with
// defaults, so that those can omit them.
struct HexCase {
    // Also the last part of the test's name, so it must be unique and consist of letters and
    // digits without blanks.
    const char* Name;
    std::string Input;
    // The size passed to the reader. It may be 0, and then the test still allocates one byte to
    // watch.
    int Size;
    // Success: the counts. Failure: the box text (and the log text where it differs).
    bool Succeeds;
    // Counts the data bytes the records deliver, not the distinct positions filled: two records
    // that overlap in one byte give 3 for two positions, and bytes counted beyond the image are
    // included. A failing case does not use it.
    int ByteCount;
    // The highest data address, 0 when there was no data. It can lie past the image when such
    // bytes are only counted.
    int MaxAddress;
    std::string Failure;
    std::string FailureLog;
    // Failing cases list here the bytes that were stored before the error, since the reader does
    // not take them back.
    std::map<int, int> Stored; // every other byte of the image must be 0xFF
    HexAddressRecords Records = HexAddressRecords::Segment;
    HexBeyondImage Beyond = HexBeyondImage::Fail;
};

// The case read with linear address records allowed.
HexCase Linear(HexCase c)
{
    c.Records = HexAddressRecords::Linear;
    return c;
}

// The case read with linear address records, counting the data beyond the image.
HexCase LinearCountingBeyond(HexCase c)
{
    c.Records = HexAddressRecords::Linear;
    c.Beyond = HexBeyondImage::Count;
    return c;
}

// The last byte of a 256 KB image is 0x3FFFF. Offsets in a data record end at 0xFFFF, so reaching
// it takes a base of 0x30000, from segment 3000 or from linear address 0003.
constexpr int k128K = 0x20000;
constexpr int k256K = 0x40000;

// Leaves both failure texts empty; the test derives the success message from maxAddress instead.
HexCase Ok(const char* name, std::string input, int size, int byteCount, int maxAddress,
           std::map<int, int> stored = {})
{
    return {name, std::move(input), size, true, byteCount, maxAddress, "", "", std::move(stored)};
}

HexCase Fails(const char* name, std::string input, int size, std::string failure, std::map<int, int> stored = {})
{
    // The log line is the box text plus a line end. It has to be built before failure is moved
    // into the case.
    std::string log = failure + "\r\n";
    return {name, std::move(input), size, false, 0, 0, std::move(failure), std::move(log), std::move(stored)};
}

// The bases used below: a segment record counts in units of 16, so 0F00 with offset 0010 puts the
// first byte at 0xF010, and segment 1000 starts at 65536, just past a 64 KB image. A linear record
// gives the upper 16 bits, so 0002 with offset 0001 is 0x20001. Base FFFF0000 does not fit an int,
// and the highest address is then reported as 0x7FFFFFFF. Whichever base record came last holds,
// whatever its kind.
std::vector<HexCase> Cases()
{
    // Gives ":0100000012ED": 01 + 12 is 13, and 100 - 13 in hex is ED.
    const std::string one = Rec("0100000012") + "\n";
    // Count FF, address 0000, type 00. 255 is the most data bytes a two-digit count can state, and
    // each byte's value equals its address, so a shifted or dropped byte shows up at once.
    std::string longest = "FF000000";
    for (int i = 0; i < 255; ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", i);
        longest += byte;
    }
    std::map<int, int> longestBytes;
    for (int i = 0; i < 255; ++i)
        longestBytes[i] = i;

    // Rec is used where the checksum should be right; records typed out in full either carry a
    // deliberate defect or show the exact digits. An end record ends the reading only with count
    // 0, address 0 and checksum FF, so ":00000001FE", ":00000101FE" and ":01000001FF" are passed
    // over. Data bytes are stored before the record's checksum is compared, which is why a wrong
    // checksum still leaves 0x12 at address 0. Likewise a record at 07FF in a 2048-byte image
    // stores its first byte and fails on the second.
    return std::vector<HexCase>{
        // What succeeds.
        Ok("OnlyEndRecord", kEnd, 2048, 0, 0),
        Ok("EndRecordWithoutLineFeed", ":00000001FF", 2048, 0, 0),
        Ok("OneByte", one + kEnd, 2048, 1, 0, {{0, 0x12}}),
        Ok("LowerCase", Lower(Rec("03001000A1B2C3")) + "\n" + Lower(kEnd), 2048, 3, 0x12,
           {{0x10, 0xA1}, {0x11, 0xB2}, {0x12, 0xC3}}),
        Ok("MixedCase", ":03001000a1B2c3" + Rec("03001000A1B2C3").substr(15) + "\n" + kEnd, 2048, 3, 0x12,
           {{0x10, 0xA1}, {0x11, 0xB2}, {0x12, 0xC3}}),
        Ok("CrLf", Rec("03001000A1B2C3") + "\r\n:00000001FF\r\n", 2048, 3, 0x12,
           {{0x10, 0xA1}, {0x11, 0xB2}, {0x12, 0xC3}}),
        Ok("TextAfterChecksum", Rec("0100000012") + " ; note\n:00000001FF trailing\n", 2048, 1, 0, {{0, 0x12}}),
        Ok("LaterByteWinsBothCounted", Rec("020000001122") + "\n" + Rec("0100010033") + "\n" + kEnd, 2048, 3, 1,
           {{0, 0x11}, {1, 0x33}}),
        Ok("OtherEndRecordsSkipped", ":00000001FE\n:00000101FE\n:01000001FF\n" + one + kEnd, 2048, 1, 0,
           {{0, 0x12}}),
        Ok("StartSegmentRecordPasses", ":0400000300000000F9\n" + kEnd, 2048, 0, 0),
        Ok("SegmentZeroChecksumNotTested", ":020000020000FF\n" + Rec("0100050077") + "\n" + kEnd, 2048, 1, 5,
           {{5, 0x77}}),
        Ok("SegmentTimesSixteen", Rec("020000020F00") + "\n" + Rec("02001000AABB") + "\n" + kEnd, 65536, 2, 0xF011,
           {{0xF010, 0xAA}, {0xF011, 0xBB}}),
        Ok("SegmentHoldsUntilNextOne",
           Rec("020000020010") + "\n" + Rec("0100000011") + "\n" + Rec("0100010022") + "\n" +
               ":020000020000FC\n" + Rec("0100000033") + "\n" + kEnd,
           2048, 3, 0x101, {{0x100, 0x11}, {0x101, 0x22}, {0, 0x33}}),
        // Only the segment's first byte must convert; the rest of the record is not examined.
        Ok("SegmentLowByteNotHexCountsAsZero", ":0200000201zzFC\n" + Rec("0100000055") + "\n" + kEnd, 65536, 1,
           0x1000, {{0x1000, 0x55}}),
        Ok("SegmentRecordCutAfterFirstByte", ":0200000200\n" + Rec("0100030066") + "\n" + kEnd, 2048, 1, 3,
           {{3, 0x66}}),
        Ok("LongestRecord", Rec(longest) + "\n" + kEnd, 2048, 255, 254, longestBytes),
        Ok("EndRecordInSecondPieceOfLongLine", PadTo(Rec("0100000012"), 1022) + kEnd, 2048, 1, 0, {{0, 0x12}}),
        Ok("CrLfCountsAsOneCharacterAtTheLimit", PadTo(Rec("0100000012"), 1021) + "\r\n" + kEnd, 2048, 1, 0,
           {{0, 0x12}}),
        // Fields are converted where they start and the next one starts 2 (4)
        // characters on, whatever the conversion took.
        Ok("BlankInsideCountField", ": 0000001FF\n", 2048, 0, 0),
        Ok("HexPrefixAsCount", ":0x000001FF\n", 2048, 0, 0),

        // Every check, in the order the reader makes them.
        Fails("EmptyInput", "", 2048, "ReadHex:Error record string read"),
        Fails("NoEndRecord", Rec("0100000055") + "\n", 2048, "ReadHex:Error record string read", {{0, 0x55}}),
        Fails("BlankLine", "\n" + kEnd, 2048, "ReadHex:Error record begin"),
        Fails("BlankBeforeColon", " " + kEnd, 2048, "ReadHex:Error record begin"),
        Fails("LoneColonAtEndOfInput", one + ":", 2048, "ReadHex:Error record decode", {{0, 0x12}}),
        Fails("LoneColonWithLineFeed", ":\n", 2048, "ReadHex:Error scanf num bytes"),
        Fails("CountNotHex", ":zz000001FF\n", 2048, "ReadHex:Error scanf num bytes"),
        Fails("LineTooShortForCount", ":10000000AA\n", 2048, "ReadHex:Error record length"),
        Fails("NegativeCountIs255", ":-1000001FF\n", 2048, "ReadHex:Error record length"),
        Fails("AddressNotHex", ":00zz0001FF\n", 2048, "ReadHex:Error scanf start address"),
        Fails("TypeNotHex", ":000000zzFF\n", 2048, "ReadHex:Error scanf rec_type"),
        // The type of ":0000" lies past the line's end: in a fresh buffer there is
        // nothing, after a longer line its leftover "03" is read.
        Fails("TypePastShortLineEnd", ":0000\n", 2048, "ReadHex:Error scanf rec_type"),
        Fails("ShortLineSeesEarlierLine", ":0400000300000000F9\n:0000\n", 2048,
              "ReadHex:Error start adr record CRS"),
        Fails("DataByteNotHex", ":02000000zz00FE\n", 2048, "ReadHex:Error scanf data"),
        Fails("DataStopsAfterLastByteWithLineFeed", ":0100000055\n", 2048, "ReadHex:Error scanf data", {{0, 0x55}}),
        Fails("DataStopsAfterLastByteAtEndOfInput", ":0100000055", 2048, "ReadHex:Error record decode",
              {{0, 0x55}}),
        Fails("DataChecksumWrongAfterStoring", ":0100000012EE\n", 2048, "ReadHex:Error record CRS", {{0, 0x12}}),
        Fails("SecondByteBeyondImage", Rec("0207FF00AABB") + "\n" + kEnd, 2048, "ReadHex:Error max num data",
              {{0x7FF, 0xAA}}),
        Fails("SegmentBeyondSixteenBits", Rec("020000021000") + "\n" + Rec("0100000055") + "\n" + kEnd, 65536,
              "ReadHex:Error max num data"),
        Fails("NoImageAtAll", one + kEnd, 0, "ReadHex:Error max num data"),
        Fails("EndRecordByteNotHex", ":00000001zz\n", 2048, "ReadHex:Error scanf EOF data"),
        Fails("EndRecordWithoutByte", ":00000001\n", 2048, "ReadHex:Error scanf EOF data"),
        Fails("SegmentNotHex", ":02000002zz00FC\n", 2048, "ReadHex:Error scanf offset"),
        Fails("StartAddressByteNotHex", ":04000003zz000000F9\n", 2048, "ReadHex:Error scanf start adr"),
        Fails("StartAddressStopsAtEndOfInput", ":0400000300000000", 2048, "ReadHex:Error start adr decode"),
        {"StartAddressChecksumMissing", ":0400000300000000\n", 2048, false, 0, 0,
         "ReadHex:Error scanf start adr data", "ReadHex:Error scanf start adrdata\r\n", {}},
        Fails("StartAddressChecksumWrong", ":0400000300000000F8\n", 2048, "ReadHex:Error start adr record CRS"),
        Fails("ExtendedLinearAddress", ":020000040000FA\n" + kEnd, 2048, "ReadHex:Error record type"),
        Fails("StartLinearAddress", ":0400000500000000F7\n" + kEnd, 2048, "ReadHex:Error record type"),

        // Beyond 64 KB: segment records, and linear ones where the reader allows them.
        Ok("SegmentReachesTopOf256K", Rec("020000023000") + "\n" + Rec("02FFFE00AABB") + "\n" + kEnd, k256K, 2,
           k256K - 1, {{k256K - 2, 0xAA}, {k256K - 1, 0xBB}}),
        Linear(Ok("LinearBaseAt64K", ":020000040001F9\n" + Rec("0100000012") + "\n" + kEnd, k128K, 1, 0x10000,
                  {{0x10000, 0x12}})),
        Linear(Ok("LinearReachesTopOf256K", ":020000040003F7\n" + Rec("02FFFE00AABB") + "\n" + kEnd, k256K, 2,
                  k256K - 1, {{k256K - 2, 0xAA}, {k256K - 1, 0xBB}})),
        Linear(Ok("LinearThenSegmentTheLaterHolds",
                  ":020000040003F7\n" + Rec("020000021000") + "\n" + Rec("0100000012") + "\n" + kEnd, k256K, 1,
                  0x10000, {{0x10000, 0x12}})),
        Linear(Ok("LinearAndStartLinearLowerCase",
                  Lower(":020000040001F9\n" + Rec("0100100034") + "\n:0400000500000000F7\n") + kEnd, k128K, 1,
                  0x10010, {{0x10010, 0x34}})),
        // A record of the upper half of a 256 KB file into a 128 KB image.
        Linear(Fails("LinearBeyondImage", ":020000040002F8\n" + Rec("0100000055") + "\n" + kEnd, k128K,
                     "ReadHex:Error max num data")),
        // Counted instead: every byte, the highest position, and nothing stored beyond.
        LinearCountingBeyond(Ok("BeyondImageCounted",
                                one + ":020000040002F8\n" + Rec("020001005566") + "\n" + kEnd, k128K, 3,
                                0x20002, {{0, 0x12}})),
        LinearCountingBeyond(Ok("FarBeyondImageCounted", ":02000004FFFFFC\n" + Rec("0100000055") + "\n" + kEnd,
                                k128K, 1, 0x7FFFFFFF)),
        Fails("SegmentBeyond128K", Rec("020000022000") + "\n" + Rec("0100000055") + "\n" + kEnd, k128K,
              "ReadHex:Error max num data"),
        Linear(Fails("LinearChecksumWrong", ":020000040001F8\n" + kEnd, k128K, "ReadHex:Error record CRS")),
        Linear(Fails("LinearCountNotTwo", Rec("0400000400010000") + "\n" + kEnd, k128K,
                     "ReadHex:Error record length")),
        Linear(Fails("LinearLowByteNotHex", ":0200000400zzF9\n" + kEnd, k128K, "ReadHex:Error scanf offset")),
        Linear(Fails("LinearChecksumMissing", ":020000040001zz\n" + kEnd, k128K, "ReadHex:Error scanf data")),
        Linear(Fails("StartLinearChecksumWrong", ":0400000500000000F8\n" + kEnd, k128K,
                     "ReadHex:Error start adr record CRS")),
        Fails("StartLinearRefusedWithSegmentsOnly", ":0400000500000000F7\n" + kEnd, k128K,
              "ReadHex:Error record type"),
        Linear(Fails("TypeSixStaysUnknown", ":00000006FA\n" + kEnd, k128K, "ReadHex:Error record type")),

        Fails("LineLongerThanOnePiece", Rec("0100000012") + std::string(1100, 'X') + "\n" + kEnd, 2048,
              "ReadHex:Error record begin", {{0, 0x12}}),
        Fails("CrLfDoesNotShortenLongLine", PadTo(Rec("0100000012"), 1022) + "\r\n" + kEnd, 2048,
              "ReadHex:Error record begin", {{0, 0x12}}),
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of HexCase.
// Failure messages then show the case's name.
void PrintTo(const HexCase& c, std::ostream* out) { *out << c.Name; }

class ReadHexCases : public testing::TestWithParam<HexCase> {};

TEST_P(ReadHexCases, ReportsAndStoresAsExpected)
{
    const HexCase& c = GetParam();
    // The fill of 0x5A shows that the reader itself sets the image to 0xFF, as a byte it left
    // alone would keep 0x5A. At least one byte is allocated so that image[0] exists when the size
    // is 0.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(std::max(c.Size, 1)), 0x5A);
    ReadOutcome out = ReadHexText(c.Input, image.data(), c.Size, c.Records, c.Beyond);

    if (c.Succeeds) {
        const std::string report = MaxAddressReport(c.MaxAddress);
        EXPECT_EQ(out.Result, 1);
        EXPECT_EQ(out.ByteCount, c.ByteCount);
        EXPECT_EQ(out.MaxAddress, c.MaxAddress);
        // Comparing the whole vector also rules out a second box.
        EXPECT_EQ(out.Window.Boxes, (std::vector<ShownBox>{{report, MB_ICONINFORMATION}}));
        EXPECT_EQ(out.Window.LogText, report + "\r\n");
    } else {
        EXPECT_EQ(out.Result, 0);
        // A failed read must leave both out parameters as they were, at the -7 that ReadOutcome
        // starts with.
        EXPECT_EQ(out.ByteCount, kUnwritten);
        EXPECT_EQ(out.MaxAddress, kUnwritten);
        EXPECT_EQ(out.Window.Boxes, (std::vector<ShownBox>{{c.Failure, MB_OK}}));
        EXPECT_EQ(out.Window.LogText, c.FailureLog);
    }
    EXPECT_EQ(out.Window.Events.size(), 2u) << "one box, then one log line";

    // Runs for failures too: even then the image must be 0xFF apart from the bytes stored before
    // the error.
    for (int i = 0; i < c.Size; ++i) {
        auto stored = c.Stored.find(i);
        int expected = stored == c.Stored.end() ? 0xFF : stored->second;
        // ASSERT stops at the first wrong byte; a wrong base could otherwise print a message for
        // each of up to 262144 positions.
        ASSERT_EQ(image[i], expected) << "image byte " << i;
    }
    if (c.Size == 0) {
        EXPECT_EQ(image[0], 0x5A) << "nothing written for an empty image";
    }
}

// The pure parse gives the same outcome without a window to report to.
TEST_P(ReadHexCases, ParseReturnsTheOutcome)
{
    const HexCase& c = GetParam();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(std::max(c.Size, 1)), 0x5A);
    const TextStream stream(c.Input);
    ASSERT_NE(stream.Get(), nullptr);
    const HexReadOutcome outcome = ParseHex(stream.Get(), image.data(), c.Size, {}, c.Records, c.Beyond);

    if (c.Succeeds) {
        // The streamed operand is evaluated only when the check fails, which is when Failure holds
        // a value to dereference.
        EXPECT_FALSE(outcome.Failure) << outcome.Failure->BoxText;
        EXPECT_EQ(outcome.ByteCount, c.ByteCount);
        EXPECT_EQ(outcome.MaxAddress, c.MaxAddress);
    } else {
        // Must be an ASSERT, because the next lines dereference Failure.
        ASSERT_TRUE(outcome.Failure);
        EXPECT_EQ(outcome.Failure->BoxText, c.Failure);
        // ParseHex returns the log text without a line end, while the table holds the text as the
        // window receives it.
        EXPECT_EQ(std::string(outcome.Failure->LogText) + "\r\n", c.FailureLog);
    }
    // Looks only at the listed bytes; that the others are 0xFF is checked by the test above.
    for (const auto& [position, value] : c.Stored)
        EXPECT_EQ(image[position], value) << "image byte " << position;
}

// The lambda turns each case's name into the test's suffix, so one row can be run by filter, for
// example IntelHex/ReadHexCases.ReportsAndStoresAsExpected/CrLf.
INSTANTIATE_TEST_SUITE_P(IntelHex, ReadHexCases, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HexCase>& caseInfo) { return caseInfo.param.Name; });

TEST(ReadHex, MessageBoxComesBeforeLogLine)
{
    std::uint8_t image[16];
    ReadOutcome out = ReadHexText(":zz\n", image, 16);
    // Events holds boxes and log lines in one sequence; Boxes and LogText are kept apart and could
    // not show which came first.
    EXPECT_EQ(out.Window.Events,
              (std::vector<std::string>{"box:ReadHex:Error scanf num bytes", "log:ReadHex:Error scanf num bytes\r\n"}));
}

TEST(ReadHex, LeavesStreamAfterEndRecord)
{
    std::uint8_t image[16];
    const std::string text = ":00000001FF\nrest\n";
    const TextStream stream(text);
    ASSERT_NE(stream.Get(), nullptr);
    RecordingWindow ui;
    int count = 0;
    int max = 0;
    EXPECT_EQ(ReadHex(stream.Get(), image, 16, count, max, ui), 1);
    // Zeroed so that the comparison below still has a terminated string if fgets reads nothing.
    char rest[16] = {};
    // The next line must still be waiting in the stream, so the reader may not consume anything
    // beyond the end record's line.
    EXPECT_NE(std::fgets(rest, sizeof rest, stream.Get()), nullptr);
    EXPECT_STREQ(rest, "rest\n");
}

TEST(ReadHex, SecondLoadLeavesNothingOfTheFirst)
{
    std::vector<std::uint8_t> image(2048);
    // Puts four bytes at 0x100 to 0x103. The second load writes only address 0, so those four must
    // be back at 0xFF afterwards.
    ReadOutcome first = ReadHexText(Rec("04010000A1A2A3A4") + "\n" + kEnd, image.data(), 2048);
    ASSERT_EQ(first.Result, 1);
    ReadOutcome second = ReadHexText(Rec("0100000012") + "\n" + kEnd, image.data(), 2048);
    ASSERT_EQ(second.Result, 1);
    EXPECT_EQ(image[0], 0x12);
    for (int i = 1; i < 2048; ++i)
        ASSERT_EQ(image[i], 0xFF) << i;
}

} // namespace
} // namespace tavlik::test
