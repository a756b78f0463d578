// The table of parts: found by the names users type and by the signature a loader
// reads, and each entry a memory map the jobs can walk.

#include "parts/PartTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavlik::test {
namespace {

TEST(PartTable, FindsAPartByEitherNameInAnyCaseAndBySignature)
{
    const std::pair<const char*, const Part*> names[] = {
        {"ATmega328P", &kParts[2]}, {"atmega328p", &kParts[2]}, {"M328P", &kParts[2]},
        {"m644", &kParts[0]},       {"m644p", &kParts[1]},      {"ATmega2560", &kParts[4]},
        {"atmega328", nullptr},     {"m644pa", nullptr},        {"", nullptr},
    };
    for (const auto& [name, part] : names)
        EXPECT_EQ(FindPart(name), part) << name;

    EXPECT_EQ(FindPartBySignature({0x1E, 0x95, 0x0F}), FindPart("m328p"));
    EXPECT_EQ(FindPartBySignature({0x1E, 0x96, 0x0A}), FindPart("ATmega644P"));
    EXPECT_EQ(FindPartBySignature({0x1E, 0x96, 0x0B}), nullptr);
}

TEST(PartTable, EveryPartIsWholePagesWithItsOwnNamesAndSignature)
{
    std::set<std::string> names;
    std::set<Signature> signatures;
    for (const Part& part : kParts) {
        SCOPED_TRACE(part.Name);
        EXPECT_TRUE(names.insert(part.Name).second && names.insert(part.Id).second);
        EXPECT_TRUE(signatures.insert(part.DeviceSignature).second);
        EXPECT_EQ(part.FlashSize % part.PageSize, 0);
        EXPECT_EQ(part.BootStart % part.PageSize, 0);
        // Our loader's section of 1024 words at the top of the flash.
        EXPECT_EQ(part.FlashSize - part.BootStart, 2048);
    }
}

TEST(PartTable, TheClassicPartIsTheAtmega644WithItsEightBootPages)
{
    EXPECT_EQ(kClassicPart, *FindPart("ATmega644"));
    EXPECT_EQ(kClassicPart.FlashPages(), 256);
    EXPECT_EQ(kClassicPart.ApplicationPages(), 248);
    EXPECT_EQ(kClassicPart.EepromSize, 2048);
}

TEST(PartTable, ALoaderMovesTheEndOfTheApplicationAreaButNeverPastTheFlash)
{
    // optiboot's 512 bytes on the ATmega328P, the Mega loader's 8 KB on the ATmega2560.
    EXPECT_EQ(WithBootStart(kATmega328P, 0x7E00).ApplicationPages(), 252);
    EXPECT_EQ(WithBootStart(kATmega2560, 0x3E000).ApplicationPages(), 992);
    EXPECT_EQ(WithBootStart(kATmega2560, 0x3E000).FlashPages(), 1024);
    EXPECT_EQ(WithBootStart(kATmega644, 0x20000).BootStart, 0x10000);
    EXPECT_EQ(WithBootStart(kATmega644, -256).BootStart, 0);
}

TEST(PartTable, PartsAreTheSameByTheirNamesWhereverTheNamesLie)
{
    // The same names at other addresses, as another file's copy of the table may hold them.
    const std::string name = kClassicPart.Name;
    const std::string id = kClassicPart.Id;
    Part copy = kClassicPart;
    copy.Name = name.c_str();
    copy.Id = id.c_str();
    EXPECT_TRUE(copy == kClassicPart);
    copy.BootStart -= 256;
    EXPECT_FALSE(copy == kClassicPart);
    EXPECT_FALSE(kATmega644 == kATmega644P);
}

} // namespace
} // namespace tavlik::test
