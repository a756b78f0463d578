// A Link 2 loader that lies about itself, end to end through the command line in
// virtual time: an identity that is no AVR's ends the job with one text and nothing
// more is sent; one that is (an unknown part with 64-byte pages, a loader that offers
// nothing beyond writing pages) is served as it says; a flood is no answer.

#include "CliHarness.h"
#include "HexFile.h"
#include "support/HostileLink2Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace tavlik::test {
namespace {

constexpr std::uint8_t kIdentify = 0x01;
constexpr std::uint8_t kPageCrcs = 0x12;

HostileIdentity Changed(const std::function<void(HostileIdentity&)>& change)
{
    HostileIdentity id;
    change(id);
    return id;
}

// An identity that is no AVR's: every command that would build on it ends with the one
// text, and the loader hears nothing after the probe.
TEST(HostileLink2, AnIdentityThatIsNoAvrsEndsTheJobWithOneTextAndNothingMoreIsSent)
{
    struct Case {
        const char* Name;
        HostileIdentity Identity;
        std::string Refusal;
    };
    const Case cases[] = {
        {"absurd sizes", Changed([](HostileIdentity& id) { id.FlashSize = 0x80000000; id.BootStart = 0x100000; }),
         "flash of 2147483648 bytes, not 1 to 262144"},
        {"flash just below 4 GB", Changed([](HostileIdentity& id) { id.FlashSize = 0xFFFFFF00; }),
         "flash of 4294967040 bytes, not 1 to 262144"},
        {"boot start outside the flash", Changed([](HostileIdentity& id) { id.BootStart = 0x100000; }),
         "boot section at 0x100000, not on a page inside the 65536 bytes of flash"},
        {"page size 0", Changed([](HostileIdentity& id) { id.PageSize = 0; }),
         "page size 0, not a power of two from 32 to 512"},
        {"page size 1", Changed([](HostileIdentity& id) { id.PageSize = 1; }),
         "page size 1, not a power of two from 32 to 512"},
        {"page size 65535", Changed([](HostileIdentity& id) { id.PageSize = 65535; }),
         "page size 65535, not a power of two from 32 to 512"},
        {"a page count above 16 bits",
         Changed([](HostileIdentity& id) { id.FlashSize = 0x200000; id.PageSize = 32; id.BootStart = 0x1FF000; }),
         "flash of 2097152 bytes, not 1 to 262144"},
        {"a known signature with other sizes", Changed([](HostileIdentity& id) { id.FlashSize = 0x8000; id.BootStart = 0x7000; }),
         "signature 1E 96 09 is the ATmega644's, which has 65536 bytes of flash in 256-byte pages and 2048 bytes of "
         "EEPROM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CliHarness harness;
        HostileLink2Device device(c.Identity);
        harness.Line.Retap(device);
        const std::string program = harness.Scratch.Write("p.hex", HexText(VariedBytes(0x300)));
        const std::string back = harness.Scratch.File("back.hex");
        const std::string said = "Link 2 identity refused: " + c.Refusal + "\n";
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"verify-program", program}, {"write-program", program}, {"read-program", back},
              {"version"}}) {
            SCOPED_TRACE(command.front());
            device.Commands.clear();
            std::vector<std::string> args = {"-p", "virtual", "-b", "115200"};
            args.insert(args.end(), command.begin(), command.end());
            const CliResult result = harness.Run(args);
            EXPECT_EQ(result.Exit, 1);
            const std::size_t at = result.Out.find(said);
            ASSERT_NE(at, std::string::npos) << result.Out;
            EXPECT_EQ(result.Out.substr(at), said) << "the refusal is the job's last word";
            EXPECT_EQ(device.Commands, std::vector<std::uint8_t>{kIdentify});
            EXPECT_TRUE(device.WrittenPages.empty());
        }
        EXPECT_FALSE(std::filesystem::exists(back));
    }
}

// An ATmega88 the table does not know, with 64-byte pages: its pages are the file's,
// counted and written right, and verified.
TEST(HostileLink2, APartWithSixtyFourBytePagesIsServedAsItSays)
{
    CliHarness harness;
    HostileLink2Device device(Changed([](HostileIdentity& id) {
        id.Signature = {0x1E, 0x93, 0x0A};
        id.FlashSize = 0x2000;
        id.PageSize = 64;
        id.BootStart = 0x1800;
        id.EepromSize = 512;
    }));
    harness.Line.Retap(device);
    // 0x80..0x9F and 0x2A0..0x2BF: pages 2 and 10 of 64 bytes.
    const std::vector<std::uint8_t> first = VariedBytes(32, 3);
    const std::vector<std::uint8_t> second = VariedBytes(32, 4);
    std::string text = HexText(first, 0x80);
    text = text.substr(0, text.rfind(":00000001FF")) + HexText(second, 0x2A0);
    const std::string program = harness.Scratch.Write("p.hex", text);

    const CliResult served = harness.Run(
        {"-p", "virtual", "-b", "115200", "--only-file-pages", "write-program", program, "verify-program", program});
    EXPECT_EQ(served.Exit, 0) << served.Out << served.Err;
    EXPECT_NE(served.Out.find("File pages only: 2 of 96 pages\nWriteProgramOK\n"), std::string::npos) << served.Out;
    EXPECT_NE(served.Out.find("File pages only: 2 of 96 pages\nVerifyProgram OK\n"), std::string::npos) << served.Out;
    EXPECT_EQ(device.WrittenPages, (std::vector<unsigned>{2, 10}));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), device.Flash.begin() + 0x80));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), device.Flash.begin() + 0x2A0));
}

// A loader that offers no ability is sent no page checksum and no second page before
// the first is answered, and what it cannot do ends at once with one line.
TEST(HostileLink2, ALoaderThatOffersNothingIsSentNothingItDidNotOffer)
{
    CliHarness harness;
    HostileLink2Device device(Changed([](HostileIdentity& id) { id.Abilities = 0; }));
    harness.Line.Retap(device);
    const std::string program = harness.Scratch.Write("p.hex", HexText(VariedBytes(0x800)));
    const CliResult written = harness.Run({"-p", "virtual", "-b", "115200", "write-program", program});
    EXPECT_EQ(written.Exit, 0) << written.Out << written.Err;
    EXPECT_EQ(std::count(device.Commands.begin(), device.Commands.end(), kPageCrcs), 0);
    EXPECT_EQ(device.WrittenPages.size(), 240u); // the application area below 0xF000
    EXPECT_EQ(device.MostUnansweredWrites, 1);

    for (const auto& [command, text] : {std::pair<std::string, std::string>{"verify-program", "read the flash"},
                                        {"fuses", "read the fuse and lock bytes"}}) {
        device.Commands.clear();
        std::vector<std::string> args = {"-p", "virtual", "-b", "115200", command};
        if (command == "verify-program")
            args.push_back(program);
        const CliResult cannot = harness.Run(args);
        EXPECT_EQ(cannot.Exit, 1);
        EXPECT_NE(cannot.Out.find("The Link 2 loader cannot " + text), std::string::npos) << cannot.Out;
        EXPECT_EQ(device.Commands, std::vector<std::uint8_t>{kIdentify});
    }

    // The same loader with every ability streams and skips by checksum.
    CliHarness full;
    HostileLink2Device able{HostileIdentity{}};
    full.Line.Retap(able);
    const std::string again = full.Scratch.Write("p.hex", HexText(VariedBytes(0x800)));
    EXPECT_EQ(full.Run({"-p", "virtual", "-b", "115200", "write-program", again}).Exit, 0);
    EXPECT_GT(std::count(able.Commands.begin(), able.Commands.end(), kPageCrcs), 0);
    EXPECT_EQ(able.MostUnansweredWrites, 2);
}

// A flood in place of the identity is no answer: nothing of it is taken.
TEST(HostileLink2, AFloodInPlaceOfTheIdentityIsNoAnswer)
{
    CliHarness harness;
    HostileLink2Device device{HostileIdentity{}};
    device.Flood = true;
    harness.Line.Retap(device);
    const std::string program = harness.Scratch.Write("p.hex", HexText(VariedBytes(0x100)));
    const CliResult result = harness.Run({"-p", "virtual", "-b", "115200", "write-program", program});
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Out.find("Protocol: Link 2"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find("WriteProgramOK"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("The line never went quiet: "), std::string::npos) << result.Out << result.Err;
    EXPECT_TRUE(device.WrittenPages.empty());
}

} // namespace
} // namespace tavlik::test
