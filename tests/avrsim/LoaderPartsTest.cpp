// Tavlik's boot loader as built for each part, in that part's simavr core at the
// build's clock, against the real tavlik-cli with the classic commands: what they
// reach of each part (the ATmega328P's 30 KB in 128-byte pages of its own, the first
// 64 KB of the 1284P and 2560) is written, verified and read back whole.

#include "AvrRigFixture.h"
#include "bootloader/Crc32.h"
#include "cli/HexFile.h"
#include "parts/PartTable.h"
#include "protocol/Link2Frame.h"

#include <algorithm>
#include <optional>

namespace tavlik::test {
namespace {

struct PartCase {
    const char* Mcu;
    // What tavlik-cli --part MCU says about a file one byte too large, for flash and
    // EEPROM: the first when the job learns what the classic commands reach.
    const char* ProgramTooLarge;
    const char* EepromTooLarge;
    // The versions once the hello application is written: on the larger parts its
    // version bytes lie below the boot section, beyond what the classic commands reach.
    const char* HelloVersion;
};

const PartCase kPartCases[] = {
    {"atmega328p", "Program too large for the ATmega328P: data up to 30720 (7800 h), application area 0-30719 (0-77ff h)",
     "EEPROM file too large for the ATmega328P: data up to 1024 (400 h), EEPROM 0-1023 (0-3ff h)", "Boot:2.1 Prog:1.0"},
    {"atmega644p", "Program too large for the ATmega644P: data up to 63488 (f800 h), application area 0-63487 (0-f7ff h)",
     "EEPROM file too large for the ATmega644P: data up to 2048 (800 h), EEPROM 0-2047 (0-7ff h)", "Boot:2.1 Prog:1.0"},
    {"atmega1284p",
     "Program too large for the ATmega1284P (its first 64 KB: the classic commands): data up to 65536 (10000 h), "
     "application area 0-65535 (0-ffff h)",
     "EEPROM file too large for the ATmega1284P: data up to 4096 (1000 h), EEPROM 0-4095 (0-fff h)",
     "Boot:2.1 Prog:255.255"},
    {"atmega2560",
     "Program too large for the ATmega2560 (its first 64 KB: the classic commands): data up to 65536 (10000 h), "
     "application area 0-65535 (0-ffff h)",
     "EEPROM file too large for the ATmega2560: data up to 4096 (1000 h), EEPROM 0-4095 (0-fff h)",
     "Boot:2.1 Prog:255.255"},
};

// The clock and line rate that the build gave this part's firmware.
// HexText's records without its end record, to be joined with others.
std::string RecordsOf(const Bytes& data, int address)
{
    const std::string text = HexText(data, address);
    return text.substr(0, text.find(":00000001FF"));
}

// An Intel HEX file with the byte 0x5A at each address, every one after an extended
// linear address record.
std::string BytesAt(const std::vector<int>& addresses)
{
    std::string text;
    for (const int address : addresses) {
        const unsigned upper = unsigned(address) >> 16;
        char record[32];
        std::snprintf(record, sizeof record, ":02000004%04X%02X\n", upper,
                      (0x100 - ((2 + 4 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
        text += record + RecordsOf({0x5A}, address & 0xFFFF);
    }
    return text + ":00000001FF\n";
}

// HexText's records for data at any address below 4 GB: an extended linear address
// record before the data of each 64 KB it touches.
std::string LinearRecordsOf(const Bytes& data, int address)
{
    std::string text;
    for (std::size_t at = 0; at < data.size();) {
        const int here = address + int(at);
        const std::size_t count = std::min(data.size() - at, std::size_t(0x10000 - (here & 0xFFFF)));
        const unsigned upper = unsigned(here) >> 16;
        char record[32];
        std::snprintf(record, sizeof record, ":02000004%04X%02X\n", upper,
                      (0x100 - ((2 + 4 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
        text += record + RecordsOf(Bytes(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + count)),
                                   here & 0xFFFF);
        at += count;
    }
    return text;
}

// The 16-byte rows of an image below 64 KB that hold data, as an Intel HEX file: its
// erased stretches are no pages of the file.
std::string DataRowsOf(const Bytes& image)
{
    std::string text;
    for (std::size_t at = 0; at < image.size(); at += 16) {
        const Bytes row(image.begin() + std::ptrdiff_t(at), image.begin() + std::ptrdiff_t(std::min(at + 16, image.size())));
        if (std::any_of(row.begin(), row.end(), [](std::uint8_t b) { return b != 0xFF; }))
            text += RecordsOf(row, int(at));
    }
    return text + ":00000001FF\n";
}

class LoaderOnEachPart : public LoaderOnRig, public testing::WithParamInterface<PartCase> {
protected:
    void SetUp() override
    {
        LoaderOnRig::SetUp();
        if (IsSkipped())
            return;
        mcu_ = GetParam().Mcu;
        const std::optional<PartBuild> build = BuildOf(mcu_);
        ASSERT_TRUE(build) << "no firmware build for " << mcu_ << ": " << TAVLIK_FIRMWARE_BUILDS;
        build_ = *build;
        part_ = FindPart(mcu_);
        ASSERT_NE(part_, nullptr) << mcu_;
        StartRigForPart();
    }

    // The rig for this part, afresh, with options before the loader.
    void StartRigForPart(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> all = {"--mcu", mcu_, "--frequency", build_.Clock};
        all.insert(all.end(), options.begin(), options.end());
        StartRig(all, FirmwareFile("tavlik-boot-" + mcu_ + ".elf"));
    }

    // tavlik-cli on the rig at this part's rate, with the files loaded for it.
    ProcessResult CliForPart(const std::vector<std::string>& args, std::chrono::milliseconds timeout = 60s)
    {
        std::vector<std::string> all = {"--port", Rig().Path(), "-b", build_.Rate, "-q", "--part", mcu_};
        all.insert(all.end(), ProtocolOptions().begin(), ProtocolOptions().end());
        all.insert(all.end(), args.begin(), args.end());
        return Cli(all, timeout);
    }

    // The flash that the classic commands write: below the boot section, within 64 KB.
    std::size_t ClassicArea() const { return std::size_t(std::min(part_->BootStart, 0x10000)); }
    const Part& ThePart() const { return *part_; }

private:
    std::string mcu_;
    PartBuild build_;
    const Part* part_ = nullptr;
};

TEST_P(LoaderOnEachPart, WritesVerifiesAndReadsBackAllTheClassicCommandsReach)
{
    EXPECT_EQ(CliForPart({"version"}).Out, "Boot:2.1 Prog:255.255\n");

    const Bytes program = VariedBytes(ClassicArea(), 23);
    const std::string file = WriteFile("program.hex", HexText(program));
    const std::string back = File("back.hex");
    const ProcessResult result =
        CliForPart({"--fast", "write-program", file, "verify-program", file, "read-program", back}, 120s);
    ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_TRUE(HasLine(result.Out, "WriteProgramOK")) << result.Out;
    EXPECT_TRUE(HasLine(result.Out, "VerifyProgram OK")) << result.Out;

    const Bytes flash = HexImage(ReadWholeFile(back), std::size_t(ThePart().FlashSize));
    EXPECT_TRUE(std::equal(program.begin(), program.end(), flash.begin())) << "the pages read back differ";
    // The chip itself holds them, at the addresses meant: the last 1 KB of the area, as
    // the core's flash has it, not as the loader reads it.
    const Bytes top = Control().Flash(std::uint32_t(ClassicArea() - 1024), 1024);
    EXPECT_TRUE(std::equal(top.begin(), top.end(), program.end() - 1024) && top.size() == 1024)
        << "the core's flash differs from the program";
    // Where the classic commands reach the boot section (the ATmega328P's, read as pages
    // 120-127), it reads back as the loader built.
    if (ClassicArea() == std::size_t(ThePart().BootStart) && ThePart().FlashSize <= 0x10000) {
        const Bytes loader = HexImage(ReadWholeFile(FirmwareFile("tavlik-boot-" + std::string(GetParam().Mcu) + ".hex")),
                                      std::size_t(ThePart().FlashSize));
        EXPECT_TRUE(std::equal(loader.begin() + std::ptrdiff_t(ClassicArea()), loader.end(),
                               flash.begin() + std::ptrdiff_t(ClassicArea())))
            << "the boot section read back is not the loader";
    }
}

TEST_P(LoaderOnEachPart, TheEepromIsWrittenToItsTopAndAFileOneByteTooLargeIsRefusedBeforeAnyWrite)
{
    const int eeprom = ThePart().EepromSize;
    const Bytes low = VariedBytes(40, 4);
    const Bytes high = VariedBytes(16, 6);
    const std::string file = WriteFile("data_eep.hex", RecordsOf(low, 0) + HexText(high, eeprom - 16));
    const std::string back = File("back_eep.hex");
    const ProcessResult written =
        CliForPart({"--fast", "write-eeprom", file, "verify-eeprom", file, "read-eeprom", back}, 60s);
    ASSERT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    EXPECT_TRUE(HasLine(written.Out, "VerifyEeprom OK")) << written.Out;
    Bytes expected(std::size_t(eeprom), 0xFF);
    std::copy(low.begin(), low.end(), expected.begin());
    std::copy(high.begin(), high.end(), expected.end() - 16);
    EXPECT_EQ(HexImage(ReadWholeFile(back), std::size_t(eeprom)), expected);

    const std::string eepromTooLarge = WriteFile("large_eep.hex", BytesAt({0, eeprom}));
    const ProcessResult eepromRefused = CliForPart({"--fast", "write-eeprom", eepromTooLarge});
    EXPECT_EQ(eepromRefused.ExitCode, 1);
    EXPECT_TRUE(HasLine(eepromRefused.Out, GetParam().EepromTooLarge)) << eepromRefused.Out;

    // A byte on page 0 and one just past the area: page 0 stays erased.
    const std::string programTooLarge = WriteFile("large.hex", BytesAt({0, int(ClassicArea())}));
    const ProcessResult programRefused = CliForPart({"--fast", "write-program", programTooLarge});
    EXPECT_EQ(programRefused.ExitCode, 1);
    EXPECT_TRUE(HasLine(programRefused.Out, GetParam().ProgramTooLarge)) << programRefused.Out;
    EXPECT_EQ(Control().Flash(0, 256), Bytes(256, 0xFF)) << "page 0 was written";
}

TEST_P(LoaderOnEachPart, StartsTheHelloApplicationBuiltForIt)
{
    // The part's hello application as far as the classic commands reach.
    const std::string mcu = GetParam().Mcu;
    const Bytes hello = HexImage(ReadWholeFile(FirmwareFile("hello-" + mcu + ".hex")), ClassicArea());
    const std::string file = WriteFile("hello.hex", DataRowsOf(hello));
    const ProcessResult result = CliForPart(
        {"--fast", "--only-file-pages", "write-program", file, "verify-program", file, "version", "start"}, 60s);
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_TRUE(HasLine(result.Out, "VerifyProgram OK")) << result.Out;
    EXPECT_TRUE(HasLine(result.Out, GetParam().HelloVersion)) << result.Out;
    EXPECT_TRUE(HasLine(result.Out, "TestStart OK")) << result.Out;
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const std::string text = line.ReadUntil("Tavlik hello application 1.0\r\n", 5s);
    EXPECT_NE(text.find("Reset flags 0x02\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Tavlik hello application 1.0\r\n"), std::string::npos) << text;
}

TEST_F(LoaderOnRig, TheAtmega328pRefusesTheClassicPagesOfItsLoaderAndThosePastItsFlash)
{
    const std::optional<PartBuild> build = BuildOf("atmega328p");
    ASSERT_TRUE(build);
    StartRig({"--mcu", "atmega328p", "--frequency", build->Clock}, FirmwareFile("tavlik-boot-atmega328p.elf"));
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const Bytes zeros(256, 0x00);
    // 120-127 are its boot section, 128-255 would wrap onto the flash's start.
    for (const std::uint8_t page : {120, 127, 128, 255}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(line.WriteBuffer(zeros), (Bytes{'W', '+'}));
        EXPECT_EQ(line.Exchange({'P', page}, 2), (Bytes{'P', '-'}));
    }
    Bytes erased(256, 0xFF);
    erased.insert(erased.end(), {0x00, 'M', '-'});
    EXPECT_EQ(line.ReadPage(128), erased);
    EXPECT_EQ(line.Exchange({'C', 200}, 2), (Bytes{'C', '-'}));
    const Bytes loader = HexImage(ReadWholeFile(FirmwareFile("tavlik-boot-atmega328p.hex")), 0x8000);
    EXPECT_EQ(BlockOf(line.ReadPage(120), 256, 'M'), Bytes(loader.begin() + 0x7800, loader.begin() + 0x7900));
    EXPECT_EQ(Control().Flash(0x7800, 0x800), Bytes(loader.begin() + 0x7800, loader.end())) << "the loader changed";
    EXPECT_EQ(Control().Flash(0, 256), Bytes(256, 0xFF)) << "a refused page reached the flash's start";
}

TEST_P(LoaderOnEachPart, TheApplicationsVersionIsReadFromTheTwoBytesBelowTheBootSection)
{
    // The hello application put there by the rig, beyond 64 KB on the 1284P and 2560.
    StartRigForPart({"--application", FirmwareFile("hello-" + std::string(GetParam().Mcu) + ".hex")});
    EXPECT_EQ(CliForPart({"version"}).Out, "Boot:2.1 Prog:1.0\n");
}

TEST_P(LoaderOnEachPart, OnLink2ItNamesThePartAndWritesPagesAllOverItsApplicationArea)
{
    SpeakLink2();
    const int bootStart = ThePart().BootStart;
    const std::string& name = ThePart().Name;
    char partLine[200];
    std::snprintf(partLine, sizeof partLine,
                  "Part: %s, signature %02X %02X %02X: %d bytes of flash in %d-byte pages, boot section at 0x%X, "
                  "%d bytes of EEPROM",
                  name.c_str(), ThePart().DeviceSignature[0], ThePart().DeviceSignature[1],
                  ThePart().DeviceSignature[2], ThePart().FlashSize, ThePart().PageSize, unsigned(bootStart),
                  ThePart().EepromSize);
    const ProcessResult identified = CliForPart({"version"});
    EXPECT_TRUE(HasLine(identified.Out, "Protocol: Link 2")) << identified.Out;
    EXPECT_TRUE(HasLine(identified.Out, partLine)) << identified.Out;
    EXPECT_TRUE(HasLine(identified.Out, "Boot:2.1 Prog:255.255")) << identified.Out;

    // The first page, 1 KB across the first 64 KB boundary where the part has one, and
    // the last page below the boot section.
    struct Piece {
        int Address;
        Bytes Data;
    };
    std::vector<Piece> pieces = {{0, VariedBytes(256, 1)}, {bootStart - 256, VariedBytes(256, 3)}};
    if (ThePart().FlashSize > 0x10000)
        pieces.push_back({0x10000 - 512, VariedBytes(1024, 2)});
    std::string text;
    for (const Piece& piece : pieces)
        text += LinearRecordsOf(piece.Data, piece.Address);
    const std::string file = WriteFile("pieces.hex", text + ":00000001FF\n");
    const ProcessResult written =
        CliForPart({"--fast", "--only-file-pages", "write-program", file, "verify-program", file});
    ASSERT_EQ(written.ExitCode, 0) << written.Out << written.Err;
    EXPECT_TRUE(HasLine(written.Out, "VerifyProgram OK")) << written.Out;
    // The chip holds them, and the loader's page checksums (through ELPM beyond 64 KB)
    // are those of the chip's pages.
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const std::size_t pageSize = std::size_t(ThePart().PageSize);
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.Address);
        const Bytes flash = Control().Flash(std::uint32_t(piece.Address), std::uint32_t(piece.Data.size()));
        EXPECT_EQ(flash, piece.Data);
        Bytes range;
        link2::AppendU16(range, std::uint32_t(piece.Address / int(pageSize)));
        link2::AppendU16(range, std::uint32_t(piece.Data.size() / pageSize));
        const std::size_t crcBytes = 4 * (piece.Data.size() / pageSize);
        const Bytes reply = line.Exchange(link2::RequestFrame(link2::Command::PageCrcs, range), 7 + crcBytes);
        link2::ReplyReader reader(8 + crcBytes);
        bool whole = false;
        for (const std::uint8_t byte : reply)
            whole = reader.Feed(byte) == link2::ReplyReader::Step::Whole || whole;
        ASSERT_TRUE(whole) << reply.size() << " bytes came";
        ASSERT_EQ(reader.Taken().Data.size(), crcBytes);
        for (std::size_t page = 0; page < crcBytes / 4; ++page)
            EXPECT_EQ(link2::ReadU32(reader.Taken().Data, 4 * page),
                      Crc32(std::span(flash).subspan(page * pageSize, pageSize)))
                << "page " << page;
    }

    // One byte more, into its boot section: refused before anything is written.
    const std::string tooLarge = WriteFile("large.hex", LinearRecordsOf({0x5A}, 256) + LinearRecordsOf({0x5A}, bootStart) +
                                                            ":00000001FF\n");
    const ProcessResult refused = CliForPart({"--fast", "--only-file-pages", "write-program", tooLarge});
    EXPECT_EQ(refused.ExitCode, 1);
    char refusal[200];
    std::snprintf(refusal, sizeof refusal,
                  "Program too large for the %s: data up to %d (%x h), application area 0-%d (0-%x h)", name.c_str(),
                  bootStart, unsigned(bootStart), bootStart - 1, unsigned(bootStart - 1));
    EXPECT_TRUE(HasLine(refused.Out, refusal)) << refused.Out;
    EXPECT_EQ(Control().Flash(256, 1), Bytes{0xFF}) << "page 1 was written";
}

TEST_P(LoaderOnEachPart, OnLink2ItWritesAndStartsTheHelloApplication)
{
    SpeakLink2();
    const std::string own = FirmwareFile("hello-" + std::string(GetParam().Mcu) + ".hex");
    const ProcessResult result = CliForPart(
        {"--fast", "--only-file-pages", "write-program", own, "verify-program", own, "version", "start"}, 60s);
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_TRUE(HasLine(result.Out, "VerifyProgram OK")) << result.Out;
    EXPECT_TRUE(HasLine(result.Out, "Boot:2.1 Prog:1.0")) << result.Out;
    EXPECT_TRUE(HasLine(result.Out, "TestStart OK")) << result.Out;
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const std::string text = line.ReadUntil("Tavlik hello application 1.0\r\n", 5s);
    EXPECT_NE(text.find("Tavlik hello application 1.0\r\n"), std::string::npos) << text;
}

TEST_P(LoaderOnEachPart, AClassicPageTakesTheDatasheetsTimeForEachPageOfThePartItCovers)
{
    // Erase and write of up to 4.5 ms each, for each of the part's pages in the 256
    // bytes: two on the ATmega328P.
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    ASSERT_EQ(line.WriteBuffer(Bytes(256, 0x5A)), (Bytes{'W', '+'}));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(line.Exchange({'P', 1}, 2), (Bytes{'P', '+'}));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int partPages = 256 / ThePart().PageSize;
    EXPECT_GE(seconds, partPages * 2 * 0.0045 - 0.001) << "a page in " << seconds << " s";
    EXPECT_EQ(Control().Flash(256, 256), Bytes(256, 0x5A));
    EXPECT_EQ(Control().Violations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Parts, LoaderOnEachPart, testing::ValuesIn(kPartCases),
                         [](const testing::TestParamInfo<PartCase>& info) { return std::string(info.param.Mcu); });

} // namespace
} // namespace tavlik::test
