// The boot loader's build (firmware/CMakeLists.txt) names its parts and its section
// size apart from the part table, in CMake: every part it builds for must be one of
// the table with the same flash, its section where the table's BootStart says, and
// every part of the table must have a build.

#include "parts/PartTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace tavlik::test {
namespace {

std::string FirmwareBuild()
{
    std::ifstream file(std::string(TAVLIK_SOURCE_DIR) + "/firmware/CMakeLists.txt");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The first match's group 1 of pattern in text; empty when there is none.
std::string Setting(const std::string& text, const std::regex& pattern)
{
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
}

TEST(FirmwareParts, AreThePartTablesWithItsSectionAtTheTop)
{
    const std::string build = FirmwareBuild();
    ASSERT_FALSE(build.empty()) << "firmware/CMakeLists.txt not read";
    const std::string parts = Setting(build, std::regex(R"(\nset\(parts ([^)]*)\))"));
    const std::string bootSize = Setting(build, std::regex(R"(\nset\(boot_size (\d+)\))"));
    ASSERT_FALSE(parts.empty()) << "no set(parts MCU:FLASH ...) in firmware/CMakeLists.txt";
    ASSERT_FALSE(bootSize.empty()) << "no set(boot_size N) in firmware/CMakeLists.txt";

    std::set<std::string> built;
    std::istringstream entries(parts);
    for (std::string entry; entries >> entry;) {
        SCOPED_TRACE(entry);
        const std::size_t colon = entry.find(':');
        ASSERT_NE(colon, std::string::npos);
        const Part* part = FindPart(entry.substr(0, colon));
        ASSERT_NE(part, nullptr) << "a firmware part the table does not know";
        EXPECT_EQ(std::stol(entry.substr(colon + 1), nullptr, 0), part->FlashSize);
        EXPECT_EQ(part->FlashSize - std::stoi(bootSize), part->BootStart);
        built.insert(part->Name);
    }
    for (const Part& part : kParts)
        EXPECT_TRUE(built.contains(part.Name)) << part.Name << " has no firmware build";
}

} // namespace
} // namespace tavlik::test
