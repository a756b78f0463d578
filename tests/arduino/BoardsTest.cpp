// The board package's boards.txt read as the IDE reads it: each board with each entry of
// its menus. Every board uploads through tavlik-cli with all that its upload line names;
// a board that burns Tavlik's loader has the fuses, lock byte, size, clock and rate that
// the part (src/parts) and the loader's build need, from the datasheets' fuse tables.

#include "parts/PartTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tavlik::test {
namespace {

const std::string kBoards = TAVLIK_ARDUINO_BOARDS;

using Properties = std::map<std::string, std::string>;

Properties ReadProperties(const std::string& path)
{
    Properties properties;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            properties[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return properties;
}

// One board with one entry of each of its menus, as the IDE resolves it.
struct Configuration {
    std::string Name; // "uno:loader=tavlik"
    Properties Values;
    bool Has(const std::string& key) const { return Values.count(key) != 0; }
    std::string operator[](const std::string& key) const
    {
        const auto found = Values.find(key);
        return found == Values.end() ? std::string() : found->second;
    }
};

std::vector<Configuration> Configurations(const Properties& boards)
{
    std::set<std::string> ids;
    for (const auto& [key, value] : boards)
        if (key.size() > 5 && key.compare(key.size() - 5, 5, ".name") == 0 && key.rfind("menu.", 0) != 0 &&
            key.find('.') == key.size() - 5)
            ids.insert(key.substr(0, key.size() - 5));
    std::vector<Configuration> all;
    for (const std::string& id : ids) {
        Properties base;
        // menu -> option -> its properties
        std::map<std::string, std::map<std::string, Properties>> menus;
        const std::regex option("^" + id + R"(\.menu\.([^.]+)\.([^.]+)(?:\.(.+))?$)");
        for (const auto& [key, value] : boards) {
            if (key.rfind(id + ".", 0) != 0)
                continue;
            std::smatch match;
            if (std::regex_match(key, match, option)) {
                Properties& values = menus[match[1]][match[2]];
                if (match[3].matched)
                    values[match[3]] = value;
            } else {
                base[key.substr(id.size() + 1)] = value;
            }
        }
        std::vector<Configuration> configurations = {{id, base}};
        for (const auto& [menu, options] : menus) {
            std::vector<Configuration> expanded;
            for (const Configuration& configuration : configurations)
                for (const auto& [name, values] : options) {
                    Configuration each = configuration;
                    each.Name += ":" + menu + "=" + name;
                    for (const auto& [key, value] : values)
                        each.Values[key] = value;
                    expanded.push_back(each);
                }
            configurations = expanded;
        }
        all.insert(all.end(), configurations.begin(), configurations.end());
    }
    return all;
}

std::optional<unsigned> Byte(const std::string& text)
{
    if (text.size() != 4 || text.rfind("0x", 0) != 0)
        return std::nullopt;
    return unsigned(std::stoul(text.substr(2), nullptr, 16));
}

// The lowest and the highest byte address with data in an Intel HEX file.
struct HexSpan {
    std::uint32_t First = 0xFFFFFFFF;
    std::uint32_t End = 0;
};

HexSpan SpanOf(const std::string& path)
{
    HexSpan span;
    std::ifstream in(path);
    std::uint32_t base = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':')
            continue;
        const auto field = [&line](std::size_t at, std::size_t digits) {
            return std::uint32_t(std::stoul(line.substr(at, digits), nullptr, 16));
        };
        const std::uint32_t count = field(1, 2), address = field(3, 4), type = field(7, 2);
        if (type == 2)
            base = field(9, 4) << 4;
        else if (type == 4)
            base = field(9, 4) << 16;
        else if (type == 0 && count > 0) {
            span.First = std::min(span.First, base + address);
            span.End = std::max(span.End, base + address + count);
        }
    }
    return span;
}

// The firmware build's clock and rate for each part: MCU:F_CPU:BAUD, comma-separated.
std::map<std::string, std::pair<std::string, std::string>> FirmwareBuilds()
{
    std::map<std::string, std::pair<std::string, std::string>> builds;
    std::istringstream in(TAVLIK_FIRMWARE_BUILDS);
    for (std::string entry; std::getline(in, entry, ',');) {
        const std::size_t first = entry.find(':'), second = entry.find(':', first + 1);
        builds[entry.substr(0, first)] = {entry.substr(first + 1, second - first - 1), entry.substr(second + 1)};
    }
    return builds;
}

class ArduinoBoards : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Properties boards = ReadProperties(kBoards + "/boards.txt");
        ASSERT_FALSE(boards.empty()) << "no " << kBoards << "/boards.txt";
        configurations = Configurations(boards);
        for (const Configuration& each : configurations)
            if (each.Has("bootloader.file"))
                withOurLoader.push_back(&each);
    }

    const Part& PartOf(const Configuration& board)
    {
        const Part* part = FindPart(board["build.mcu"]);
        EXPECT_NE(part, nullptr) << board.Name << ": no part " << board["build.mcu"];
        return part ? *part : kClassicPart;
    }

    std::vector<Configuration> configurations;
    std::vector<const Configuration*> withOurLoader;
};

TEST_F(ArduinoBoards, TheBoardsAndTheirMenusAreThere)
{
    std::set<std::string> names;
    for (const Configuration& each : configurations)
        names.insert(each.Name);
    for (const char* expected : {"tavlik644:cpu=atmega644", "tavlik644:cpu=atmega644p", "tavlik1284p",
                                 "uno:loader=optiboot", "uno:loader=tavlik", "nano:loader=optiboot",
                                 "nano:loader=tavlik", "mega:loader=stk500v2", "mega:loader=tavlik"})
        EXPECT_EQ(names.count(expected), 1u) << expected;
    std::set<std::string> parts;
    for (const Configuration* each : withOurLoader)
        parts.insert(each->Values.at("build.mcu"));
    EXPECT_EQ(parts, (std::set<std::string>{"atmega328p", "atmega644", "atmega644p", "atmega1284p", "atmega2560"}));
}

// The upload line leaves no placeholder unfilled, and without upload.protocol the IDE
// would upload through a programmer instead, without a word.
TEST_F(ArduinoBoards, EveryBoardUploadsThroughTavlikWithALoaderTheCommandLineKnows)
{
    const Properties platform = ReadProperties(kBoards + "/platform.txt");
    const std::string pattern = platform.at("tools.tavlik.upload.pattern");
    for (const Configuration& board : configurations) {
        SCOPED_TRACE(board.Name);
        EXPECT_EQ(board["upload.tool"], "tavlik");
        const std::string protocol = board["upload.protocol"];
        EXPECT_TRUE(protocol == "classic" || protocol == "arduino" || protocol == "wiring") << protocol;
        for (const char* key : {"upload.speed", "upload.reset", "upload.maximum_size", "upload.maximum_data_size",
                                "build.mcu", "build.f_cpu", "build.core", "build.variant", "build.board"})
            EXPECT_TRUE(board.Has(key)) << key;
        const std::regex placeholder(R"(\{((upload|build)\.[a-z_.]+)\})");
        for (std::sregex_iterator it(pattern.begin(), pattern.end(), placeholder), end; it != end; ++it) {
            const std::string key = (*it)[1];
            if (key != "upload.verbose" && key != "upload.verify" && key != "build.path" &&
                key != "build.project_name")
                EXPECT_TRUE(board.Has(key)) << key << " of the upload line";
        }
        // Our loader: a reset into its window; the Arduino loaders: tavlik-cli's own pulse.
        EXPECT_EQ(board["upload.reset"], protocol == "classic" ? "--reset dtr" : "");
        // Burn Bootloader only where the loader is ours, and then with all it writes.
        EXPECT_EQ(board.Has("bootloader.file"), protocol == "classic");
        for (const char* key : {"bootloader.tool", "bootloader.low_fuses", "bootloader.high_fuses",
                                "bootloader.extended_fuses", "bootloader.unlock_bits", "bootloader.lock_bits"})
            EXPECT_EQ(board.Has(key), protocol == "classic") << key;
        if (protocol == "classic")
            EXPECT_EQ(board["bootloader.tool"], "arduino:avrdude");
    }
}

// High fuse: BOOTSZ1:0 (bits 2:1) gives the boot section, 256 to 2048 words on the
// ATmega328P and 512 to 4096 on the others for 11 down to 00; BOOTRST (bit 0) programmed
// starts the chip there; SPIEN (bit 5) keeps ISP; WDTON (bit 4) unprogrammed, since the
// loader runs the watchdog itself; bits 7:6, RSTDISBL and DWEN on the 328P and OCDEN and
// JTAGEN on the others, unprogrammed (a reset pin, and port C free of JTAG). A 0 bit is
// programmed.
TEST_F(ArduinoBoards, TheHighFuseStartsTheChipInTheLoadersBootSection)
{
    for (const Configuration* board : withOurLoader) {
        SCOPED_TRACE(board->Name);
        const Part& part = PartOf(*board);
        const std::optional<unsigned> high = Byte((*board)["bootloader.high_fuses"]);
        ASSERT_TRUE(high);
        const unsigned bootsz = (*high >> 1) & 3;
        const std::uint32_t smallestWords = part.Name == std::string_view("ATmega328P") ? 256 : 512;
        const std::uint32_t sectionBytes = 2 * (smallestWords << (3 - bootsz));
        EXPECT_EQ(part.FlashSize - sectionBytes, part.BootStart) << "BOOTSZ " << bootsz;
        EXPECT_EQ(*high & 0x01, 0u) << "BOOTRST unprogrammed: the chip would start the application";
        EXPECT_EQ(*high & 0x20, 0u) << "SPIEN unprogrammed: ISP would be gone";
        EXPECT_EQ(*high & 0x10, 0x10u) << "WDTON programmed";
        EXPECT_EQ(*high & 0xC0, 0xC0u) << "RSTDISBL/DWEN or OCDEN/JTAGEN programmed";
        // The IDE checks the sketch against what lies below the loader.
        EXPECT_EQ((*board)["upload.maximum_size"], std::to_string(part.BootStart));
    }
}

// Low fuse: CKDIV8 (bit 7) unprogrammed, so build.f_cpu is the crystal's; CKSEL3:1 011,
// the full-swing crystal oscillator, which runs to 20 MHz (the low-power one only to
// 16). Extended: BODLEVEL2:0 (bits 2:0) 100, brown-out at 4.3 V. Lock: BLB11 (bit 4)
// programmed, so that SPM cannot overwrite the loader, LB and BLB0 unprogrammed, so that
// ISP and the application section stay open; unlock: everything unprogrammed.
TEST_F(ArduinoBoards, TheLowAndExtendedFusesAndTheLockByte)
{
    for (const Configuration* board : withOurLoader) {
        SCOPED_TRACE(board->Name);
        const std::optional<unsigned> low = Byte((*board)["bootloader.low_fuses"]);
        const std::optional<unsigned> extended = Byte((*board)["bootloader.extended_fuses"]);
        const std::optional<unsigned> lock = Byte((*board)["bootloader.lock_bits"]);
        const std::optional<unsigned> unlock = Byte((*board)["bootloader.unlock_bits"]);
        ASSERT_TRUE(low && extended && lock && unlock);
        EXPECT_EQ(*low & 0x80, 0x80u) << "CKDIV8 programmed: the clock would be an eighth";
        EXPECT_EQ(*low & 0x0E, 0x06u) << "not the full-swing crystal oscillator";
        EXPECT_EQ(*extended & 0x07, 0x04u) << "BODLEVEL";
        EXPECT_EQ(*lock & 0x3F, 0x2Fu) << "lock bits: BLB11 alone programmed";
        EXPECT_EQ(*unlock & 0x3F, 0x3Fu);
    }
}

// Burn Bootloader writes bootloaders/FILE: the loader built for this very part (its
// signature), lying in the section the fuses give, at the clock and rate the board
// compiles and uploads with.
TEST_F(ArduinoBoards, EachLoaderIsThePartsBuildInItsSectionAtTheBoardsClockAndRate)
{
    const auto builds = FirmwareBuilds();
    for (const Configuration* board : withOurLoader) {
        SCOPED_TRACE(board->Name);
        const Part& part = PartOf(*board);
        const std::string mcu = (*board)["build.mcu"];
        EXPECT_EQ((*board)["bootloader.file"], "tavlik-boot-" + mcu + ".hex");
        const HexSpan span = SpanOf(kBoards + "/bootloaders/" + (*board)["bootloader.file"]);
        EXPECT_EQ(span.First, part.BootStart) << "no loader file, or not at the boot section";
        EXPECT_LE(span.End, part.FlashSize);
        ASSERT_EQ(builds.count(mcu), 1u) << "the firmware has no build for " << mcu;
        EXPECT_EQ((*board)["build.f_cpu"], builds.at(mcu).first + "L");
        EXPECT_EQ((*board)["upload.speed"], builds.at(mcu).second);
    }
}

} // namespace
} // namespace tavlik::test
