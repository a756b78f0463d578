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
    ASSERT_EQ(line.Exchange({'V'}, 2), (Bytes{2, 1}));
    EXPECT_EQ(Control().OutputCharacterCycles(), 8u * 35 * 12);
}

struct PartCase {
    const char* Mcu;
    std::uint32_t FlashSize;
    Bytes Signature;
};

void PrintTo(const PartCase& part, std::ostream* out)
{
    *out << part.Mcu;
}

class RigPart : public LoaderOnRig, public ::testing::WithParamInterface<PartCase> {};

TEST_P(RigPart, RunsAProgramFromItsFirstAddressAndReadsThePartsSignature)
{
    // A program at the top 2 KB that reads the three signature bytes by SPM (SIGRD) and
    // LPM and sends them on USART0.
    const Bytes readSignature = {
        0x08, 0xE0, 0x00, 0x93, 0xC1, 0x00, // ldi r16, TXEN0; sts UCSR0B, r16
        0xE0, 0xE0, 0xF0, 0xE0,             // ldi r30, 0; ldi r31, 0
        0x01, 0xE2, 0x00, 0x93, 0x57, 0x00, // ldi r16, SIGRD | SPMEN; sts SPMCSR, r16
        0x14, 0x91, 0x10, 0x93, 0xC6, 0x00, // lpm r17, Z; sts UDR0, r17
        0xE2, 0xE0, 0x00, 0x93, 0x57, 0x00, // ldi r30, 2; sts SPMCSR, r16
        0x14, 0x91, 0x10, 0x93, 0xC6, 0x00, // lpm r17, Z; sts UDR0, r17
        0xE4, 0xE0, 0x00, 0x93, 0x57, 0x00, // ldi r30, 4; sts SPMCSR, r16
        0x14, 0x91, 0x10, 0x93, 0xC6, 0x00, // lpm r17, Z; sts UDR0, r17
        0xFF, 0xCF,                         // rjmp .
    };
    const std::string program = WriteFile("signature.hex", LinearHexText({{GetParam().FlashSize - 0x800, readSignature}}));
    StartRig({"--mcu", GetParam().Mcu, "--frequency", "16000000"}, program);
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    EXPECT_EQ(line.Read(3, 2s), GetParam().Signature);
}

INSTANTIATE_TEST_SUITE_P(Parts, RigPart,
                         ::testing::Values(PartCase{"atmega328p", 0x8000, {0x1E, 0x95, 0x0F}},
                                           PartCase{"atmega644", 0x10000, {0x1E, 0x96, 0x09}},
                                           PartCase{"atmega644p", 0x10000, {0x1E, 0x96, 0x0A}},
                                           PartCase{"atmega1284p", 0x20000, {0x1E, 0x97, 0x05}},
                                           PartCase{"atmega2560", 0x40000, {0x1E, 0x98, 0x01}}),
                         [](const auto& each) { return std::string(each.param.Mcu); });

} // namespace
} // namespace tavlik::test
