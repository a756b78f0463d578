// Files made by GNU objcopy and srec_cat load as expected, and what WriteHex writes
// reads back through both tools into the same bytes. scripts/install-deps installs
// the tools (binutils, srecord).

#include "HexTestSupport.h"

#include "image/IntelHex.h"
#include "image/MemoryImages.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Both directions of HEX exchange run the real tools as child processes and compare bytes. In the
// parameterised test each row of ToolCases has part of this executable converted by the row's
// command, its output searched for an expected record, altered by Transform and parsed into an
// image that is compared address by address. The second test starts from a generated image, saves
// it as HEX and has each tool turn that file back into a flat binary. Both go through RunTool, so
// an absent tool fails the test instead of skipping it.
extern char** environ;

namespace tavlik::test {
namespace {

bool OnPath(const std::string& tool)
{
    // With PATH unset the search uses "/usr/bin:/bin".
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    // For "/usr/bin:/bin" (13 characters) the colon at 8 gives "/usr/bin", then start is 9 and the
    // missing colon sets end to 13, which gives "/bin". Start becomes 14 and the loop ends.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + tool;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs the tool with the arguments (no shell involved); true when it exits with 0.
testing::AssertionResult RunTool(const std::vector<std::string>& command)
{
    // Checked before the spawn so that a missing tool is reported with the way to install it. The
    // command must not be empty.
    if (!OnPath(command[0]))
        return testing::AssertionFailure() << command[0]
                                           << " is not installed; scripts/install-deps installs binutils and srecord";
    // The pointers refer to the strings in command, which must stay unchanged until the spawn. The
    // cast only fits posix_spawnp's signature, which takes char* but does not write through it;
    // the null pointer added last marks the end of the list.
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return testing::AssertionFailure() << "cannot start " << command[0];
    int status = 0;
    // A tool ended by a signal has no exit code, so WIFEXITED is asked before WEXITSTATUS.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& arg : command)
            line += arg + " ";
        return testing::AssertionFailure() << "failed: " << line;
    }
    return testing::AssertionSuccess();
}

// Real data: machine code and tables out of this very test program.
std::string RealBytes(int length)
{
    // A read that comes up short sets the stream's fail state, which the expectation below
    // reports; the bytes not read stay zero.
    std::ifstream program("/proc/self/exe", std::ios::binary);
    program.seekg(4096);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    program.read(bytes.data(), length);
    EXPECT_TRUE(program.good()) << "this program has fewer than " << 4096 + length << " bytes";
    return bytes;
}

std::string ToCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string ToLower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF. Colons and digits pass through unchanged; only the hex digits A to F differ.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The record holds two data bytes, type 02 and segment 0000, so the addresses after it stay as
// they were. Its checksum is 0x100 - (0x02 + 0x02) = 0xFC.
std::string WithSegmentRecord(const std::string& text) { return ":020000020000FC\n" + text; }

std::string AsIs(const std::string& text) { return text; }

// The rows of ToolCases fill the fields by position, so a new field belongs at the end with a
// default, as Records has.
struct ToolCase {
    const char* Name;
    // "IN" and "OUT" stand for the binary and the HEX file.
    std::vector<std::string> Command;
    // Applied to the tool's text after RecordStart has been looked for, so RecordStart is in the
    // tool's own letter case even in the lower-case rows.
    std::function<std::string(const std::string&)> Transform;
    int ImageSize;
    int DataLength;
    int Offset;                  // address of the first byte
    std::string RecordStart;     // a record that the tool's file holds, or its start
    std::string Failure;         // empty: the file loads
    HexAddressRecords Records = HexAddressRecords::Segment;
};

constexpr int k256K = 0x40000;

const std::vector<std::string> kObjcopy = {"objcopy", "-I", "binary", "-O", "ihex", "IN", "OUT"};

std::vector<std::string> Objcopy(std::vector<std::string> options)
{
    std::vector<std::string> command = kObjcopy;
    // Index 5 is "IN" in kObjcopy, so the options land between "ihex" and the input file. The
    // number must follow a change of kObjcopy.
    command.insert(command.begin() + 5, options.begin(), options.end());
    return command;
}

// srec_cat applies filters to the input named before them, so they must come ahead of "-o". An
// offset row gives: srec_cat IN -binary -offset 0x100 -o OUT -intel, then the output options.
std::vector<std::string> SrecCat(const std::vector<std::string>& inputFilters,
                                 const std::vector<std::string>& outputOptions)
{
    std::vector<std::string> command = {"srec_cat", "IN", "-binary"};
    command.insert(command.end(), inputFilters.begin(), inputFilters.end());
    command.insert(command.end(), {"-o", "OUT", "-intel"});
    command.insert(command.end(), outputOptions.begin(), outputOptions.end());
    return command;
}

std::vector<ToolCase> ToolCases()
{
    // RecordStart pins down the form the tool chose: ":20010000" is 0x20 bytes at 0x0100, type 00.
    // In ":020000021000EC" segment 0x1000 times 16 is base 0x10000; in ":020000040003F7" the upper
    // half 0x0003 is base 0x30000, the last 64 KB of 256 KB.
    return {
        {"ObjcopyProgram", kObjcopy, AsIs, kClassicPart.FlashSize, 40000, 0, ":10000000", ""},
        {"ObjcopyFullFlashCrLf", kObjcopy, ToCrLf, kClassicPart.FlashSize, kClassicPart.FlashSize, 0, ":10000000", ""},
        {"ObjcopyEepromLowerCase", kObjcopy, ToLower, kClassicPart.EepromSize, 2000, 0, ":10000000", ""},
        {"ObjcopyEepromSegmentRecord", kObjcopy, WithSegmentRecord, kClassicPart.EepromSize, kClassicPart.EepromSize, 0, ":10000000", ""},
        // Also writes a start segment address record.
        {"ObjcopyChangedAddresses", Objcopy({"--change-addresses", "0x400"}), AsIs, kClassicPart.EepromSize, 1000, 0x400,
         ":10040000", ""},
        {"SrecCatSixteenByteRecords", SrecCat({}, {"-address-length=2", "-obs=16"}), AsIs, kClassicPart.EepromSize, kClassicPart.EepromSize,
         0, ":10000000", ""},
        {"SrecCatFullFlash", SrecCat({}, {"-address-length=2"}), AsIs, kClassicPart.FlashSize, kClassicPart.FlashSize, 0, ":20000000", ""},
        {"SrecCatOffsetCrLfLowerCase", SrecCat({"-offset", "0x100"}, {"-address-length=2", "-obs=32"}),
         [](const std::string& text) { return ToCrLf(ToLower(text)); }, kClassicPart.FlashSize, 3001, 0x100, ":20010000", ""},
        // srec_cat's default output starts with an extended linear address record.
        {"SrecCatLinearAddressRefused", SrecCat({}, {}), AsIs, kClassicPart.FlashSize, 1024, 0, ":020000040000FA",
         "ReadHex:Error record type"},
        // Beyond 64 KB objcopy writes segment records, srec_cat linear ones.
        {"ObjcopyLargestFlash", kObjcopy, AsIs, k256K, k256K, 0, ":020000021000EC", ""},
        {"SrecCatLargestFlashLinear", SrecCat({}, {}), AsIs, k256K, k256K, 0, ":020000040003F7", "",
         HexAddressRecords::Linear},
        {"SrecCatAbove128KLinear", SrecCat({"-offset", "0x20100"}, {"-obs=32"}), ToLower, k256K, 5000, 0x20100,
         ":020000040002F8", "", HexAddressRecords::Linear},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in ToolCase's namespace;
// otherwise a failure would show the parameter as raw bytes.
void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.Name; }

class ToolFiles : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolFiles, LoadWithTheirBytes)
{
    const ToolCase& c = GetParam();
    TempDir dir;
    const std::string data = RealBytes(c.DataLength);
    const std::string in = dir.File("data.bin");
    const std::string out = dir.File("data.hex");
    WriteWholeFile(in, data);
    std::vector<std::string> command = c.Command;
    // Only arguments equal to "IN" or "OUT" as a whole are replaced. The work is done on a copy
    // because the parameter is const.
    std::replace(command.begin(), command.end(), std::string("IN"), in);
    std::replace(command.begin(), command.end(), std::string("OUT"), out);
    ASSERT_TRUE(RunTool(command));
    const std::string toolText = ReadWholeFile(out);
    ASSERT_NE(toolText.find(c.RecordStart), std::string::npos) << "unexpected tool output:\n"
                                                               << toolText.substr(0, 200);

    // The image starts as zeros while 0xFF is expected outside the data, so the load itself has to
    // fill the gaps.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(c.ImageSize));
    ReadOutcome read = ReadHexText(c.Transform(toolText), image.data(), c.ImageSize, c.Records);
    // A refused file must give result 0 and exactly one message box; the image is not compared
    // then.
    if (!c.Failure.empty()) {
        EXPECT_EQ(read.Result, 0);
        EXPECT_EQ(read.Window.BoxTexts(), std::vector<std::string>{c.Failure});
        return;
    }
    EXPECT_EQ(read.Result, 1) << read.Window.LogText;
    EXPECT_EQ(read.ByteCount, c.DataLength);
    // The address is that of the last byte, not one past it: 1000 bytes at 0x400 (1024) give 2023.
    EXPECT_EQ(read.MaxAddress, c.Offset + c.DataLength - 1);
    for (int i = 0; i < c.ImageSize; ++i) {
        const bool inData = i >= c.Offset && i < c.Offset + c.DataLength;
        // Without the cast a byte such as 0x90 could be a negative char and never equal the
        // image's 144. The assertion stops at the first wrong address, which spares up to 262144
        // messages.
        const int expected = inData ? static_cast<std::uint8_t>(data[static_cast<std::size_t>(i - c.Offset)]) : 0xFF;
        ASSERT_EQ(image[i], expected) << "address " << i;
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(IntelHex, ToolFiles, testing::ValuesIn(ToolCases()),
                         [](const testing::TestParamInfo<ToolCase>& caseInfo) { return caseInfo.param.Name; });

TEST(WrittenFiles, ReadBackThroughBothTools)
{
    // The lengths 0x20000 and k256K go past what a 16-bit record address reaches, so they need
    // address records; the largest is written in both kinds.
    const struct {
        int Length;
        HexAddressRecords Records;
    } cases[] = {
        {kClassicPart.EepromSize, HexAddressRecords::Segment},
        {kClassicPart.FlashSize, HexAddressRecords::Segment},
        {0x20000, HexAddressRecords::Segment},
        {k256K, HexAddressRecords::Segment},
        {k256K, HexAddressRecords::Linear},
    };
    for (const auto& [length, records] : cases) {
        SCOPED_TRACE("length " + std::to_string(length) +
                     (records == HexAddressRecords::Linear ? " linear" : " segment"));
        TempDir dir;
        const std::vector<std::uint8_t> image = VariedBytesWithErased(static_cast<std::size_t>(length));
        const std::string hex = dir.File("image.hex");
        RecordingWindow ui;
        ASSERT_EQ(SaveHexFile(hex, image.data(), length, ui, records), 1);
        const std::string written(image.begin(), image.end());

        const std::string viaObjcopy = dir.File("objcopy.bin");
        const std::string viaSrecCat = dir.File("srec_cat.bin");
        ASSERT_TRUE(RunTool({"objcopy", "-I", "ihex", "-O", "binary", hex, viaObjcopy}));
        ASSERT_TRUE(RunTool({"srec_cat", hex, "-intel", "-o", viaSrecCat, "-binary"}));
        for (const std::string& back : {viaObjcopy, viaSrecCat}) {
            const std::string bytes = ReadWholeFile(back);
            EXPECT_EQ(bytes.size(), written.size()) << back;
            // Compared inside EXPECT_TRUE so that a mismatch does not print two binaries of up to
            // 256 KB.
            EXPECT_TRUE(bytes == written) << back << " holds other bytes";
        }
    }
}

} // namespace
} // namespace tavlik::test
