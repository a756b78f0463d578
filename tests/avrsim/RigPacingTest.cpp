// The rig itself: paced, simulated time does not run ahead of the clock, the host's
// bytes reach the USART at the line rate, and programming takes the datasheet's time.

#include "AvrRigFixture.h"

namespace tavlik::test {
namespace {

TEST_F(LoaderOnRig, ThePacedRigRunsNoFasterThanRealTime)
{
    // The hello application sends a line every 500 ms of simulated time (its delay
    // loop counts cycles); unpaced, the core runs several times faster than that.
    StartRig({"--application", kHelloHex});
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const std::string announcement = "Tavlik hello application 1.0\r\n";
    ASSERT_NE(line.ReadUntil(announcement, 5s).find(announcement), std::string::npos);
    const auto first = std::chrono::steady_clock::now();
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += line.ReadUntil(announcement, 5s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    EXPECT_EQ(text, announcement + announcement + announcement + announcement);
    EXPECT_GE(seconds, 1.9) << "four more lines in " << seconds << " s";
}

TEST_F(LoaderOnRig, BytesFromTheHostTakeTheirTimeOnTheLine)
{
    // 258 bytes of 12 bits each (8E2) written at once: the loader can answer only
    // once the last has crossed the line, as on a real one.
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(line.WriteBuffer(Bytes(256, 0x5A)), (Bytes{'W', '+'}));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double lineSeconds = 258 * 12 / std::stod(kLoaderBaud);
    // The paced rig may be up to 1 ms ahead of the clock between two of its checks, at
    // the start of the burst as at its end; bytes taken for free would come in half the time.
    const double rigSlack = 0.001;
    EXPECT_GE(seconds, lineSeconds - rigSlack) << "the line time is " << lineSeconds << " s";
}

TEST_F(LoaderOnRig, ProgrammingTakesTheDatasheetsTime)
{
    // A page erase and a page write of up to 4.5 ms each; an EEPROM byte 3.4 ms.
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    ASSERT_EQ(line.WriteBuffer(Bytes(256, 0x5A)), (Bytes{'W', '+'}));
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(line.Exchange({'P', 1}, 2), (Bytes{'P', '+'}));
    const double page = Seconds(std::chrono::steady_clock::now() - started);
    EXPECT_GE(page, 0.009 - 0.001) << "a page in " << page << " s";

    const Bytes data(16, 0x5A); // every byte differs from erased, so every one is written
    started = std::chrono::steady_clock::now();
    ASSERT_EQ(line.WriteEeprom(0, data), (Bytes{'E', '+'}));
    const double block = Seconds(std::chrono::steady_clock::now() - started);
    // Each write must wait for the one before; the last may still run when the loader
    // answers. Taken for free, the block would come back in the line time, about 2 ms.
    EXPECT_GE(block, 15 * 0.0034 - 0.001) << "a block in " << block << " s";
}

TEST_F(LoaderOnRig, ABuildAtDoubleSpeedSendsAtItsRate)
{
    // At 16 MHz, 57600 bit/s needs U2X0. simavr takes the output rate when the divider
    // is written, so a loader that set U2X0 after it would send at half the rate:
    // 8 x (34 + 1) cycles a bit, 12 bits a character as simavr counts 8E2.
    StartRig({"--frequency", "16000000"}, FirmwareFile("tavlik-boot-atmega644-16mhz-57600.elf"));
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    ASSERT_EQ(line.Exchange({'V'}, 2), (Bytes{1, 1}));
    EXPECT_EQ(Control().OutputCharacterCycles(), 8u * 35 * 12);
}

} // namespace
} // namespace tavlik::test
