// An application on the rig writes a flash page through the boot loader's page-write
// entry point: the page holds the application's data, a page of the boot section is
// refused, and the loader, which the application then jumps to, still serves.

#include "AvrRigFixture.h"

#include <algorithm>

namespace tavlik::test {
namespace {

constexpr std::uint8_t kWrittenPage = 100; // the page the application writes

TEST_F(LoaderOnRig, AnApplicationWritesAPageThroughTheEntryPoint)
{
    StartRig();
    const std::string application = std::string(TAVLIK_PIN_TIMER_DIR) + "/page-writer-atmega644.hex";
    const ProcessResult written = CliOnRig({"--fast", "write-program", application}, 120s);
    ASSERT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    const ProcessResult started = CliOnRig({"start"});
    ASSERT_EQ(started.ExitCode, 0) << started.Out << started.Err;

    Bytes expected(256);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = std::uint8_t(i * 7 + kWrittenPage);
    {
        RawLine line(Rig().Path());
        ASSERT_TRUE(line.IsOpen());
        const std::string text = line.ReadUntil("\r\n", 5s);
        // The page written (status 0), the boot section's first page refused (2).
        EXPECT_NE(text.find("Page write 00 02\r\n"), std::string::npos) << text;
        // Back in the loader's window: a read, and a second that claims the loader.
        EXPECT_EQ(BlockOf(line.ReadPage(kWrittenPage), 256, 'M'), expected);
        EXPECT_EQ(BlockOf(line.ReadPage(kWrittenPage), 256, 'M'), expected);
    }

    // The whole flash: the application as written, its page, and the loader unchanged.
    const std::string back = File("back.hex");
    const ProcessResult read = CliOnRig({"--fast", "read-program", back}, 120s);
    ASSERT_EQ(read.ExitCode, 0) << read.Out << read.Err;
    const Bytes flash = HexImage(ReadWholeFile(back), kFlashBytes);
    Bytes image = HexImage(ReadWholeFile(application), kFlashBytes);
    std::copy(expected.begin(), expected.end(), image.begin() + kWrittenPage * 256);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + kProgramBytes, flash.begin())) << "application pages differ";
    const Bytes loader = HexImage(ReadWholeFile(kBootHex), kFlashBytes);
    EXPECT_TRUE(std::equal(loader.begin() + kProgramBytes, loader.end(), flash.begin() + kProgramBytes))
        << "the boot section changed";
}

} // namespace
} // namespace tavlik::test
