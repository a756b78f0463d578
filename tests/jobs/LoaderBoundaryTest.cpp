// The jobs over the loader boundary, on a loader of the test's own: a job the loader
// cannot do ends at once with one text, the jobs walk the part the loader names (here
// 128-byte pages), skip and verify by page checksums where the loader has them, and
// refuse a part larger than the images, a device of another part than the named one,
// and files that do not fit the device's part.

#include "bootloader/Crc32.h"
#include "cli/HexFile.h"
#include "image/FileLoaders.h"
#include "jobs/JobTable.h"
#include "support/RecordingWindow.h"
#include "support/TestFiles.h"
#include "support/VariedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tavlik::test {
namespace {

const Abilities kEveryAbility = {Ability::ReadVersion, Ability::WriteFlash, Ability::ReadFlash,
                                 Ability::WriteEeprom, Ability::ReadEeprom, Ability::ReadFuses,
                                 Ability::WriteLock,   Ability::StartProgram, Ability::PageBuffer};

// A device in memory behind the boundary. Every call is noted in the window's events
// ("loader:write 3"), so that a test sees the exchanges between the progress steps.
class FakeLoader final : public BootLoader {
public:
    FakeLoader(const Part& part, Abilities can, std::vector<std::string>& events)
        : Flash(std::size_t(part.FlashSize), 0xFF), Eeprom(std::size_t(part.EepromSize), 0xFF), part_(part),
          can_(can), events_(events)
    {
    }

    std::vector<std::uint8_t> Flash;
    std::vector<std::uint8_t> Eeprom;
    std::string BeginFailure; // Begin fails with it when not empty

    std::string_view Name() const override { return "fake"; }
    Abilities Can() const override { return can_; }
    bool Begin(const LoaderLog&, std::string& error) override
    {
        Note("begin");
        if (BeginFailure.empty())
            return true;
        error = BeginFailure;
        return false;
    }
    void End(const LoaderLog&) override { Note("end"); }
    const Part& Target() const override { return part_; }
    int EepromBlockSize() const override { return 32; }
    void DrainInput() override { Note("drain"); }
    void PurgeInput(const char*) override { Note("purge"); }
    bool ReadVersion(std::array<std::uint8_t, 4>& version, std::string&) override
    {
        version = {2, 0, 1, 0};
        return true;
    }
    bool WritePage(int page, std::span<const std::uint8_t> data, std::string&) override
    {
        Note("write " + std::to_string(page));
        EXPECT_EQ(data.size(), std::size_t(part_.PageSize));
        EXPECT_LT(page, part_.ApplicationPages());
        std::copy(data.begin(), data.end(), Flash.begin() + page * part_.PageSize);
        return true;
    }
    bool ReadPage(int page, std::span<std::uint8_t> data, std::string&) override
    {
        Note("read " + std::to_string(page));
        EXPECT_EQ(data.size(), std::size_t(part_.PageSize));
        std::copy_n(Flash.begin() + page * part_.PageSize, data.size(), data.begin());
        return true;
    }
    bool ReadPageChecksums(std::span<const int> pages, std::span<std::uint32_t> checksums,
                           std::string& error) override
    {
        if (!can_.Has(Ability::PageChecksums))
            return BootLoader::ReadPageChecksums(pages, checksums, error);
        Note("checksums " + std::to_string(pages.size()));
        for (std::size_t i = 0; i < pages.size(); ++i)
            checksums[i] = Crc32({Flash.data() + pages[i] * part_.PageSize, std::size_t(part_.PageSize)});
        return true;
    }
    bool ReadFuseBytes(std::array<std::uint8_t, 4>& fuses, std::string& error) override
    {
        if (!can_.Has(Ability::ReadFuses))
            return BootLoader::ReadFuseBytes(fuses, error);
        fuses = {0xFF, 0xEF, 0xFD, 0xD8};
        return true;
    }

private:
    void Note(const std::string& call) { events_.push_back("loader:" + call); }

    Part part_;
    Abilities can_;
    std::vector<std::string>& events_;
};

class LoaderBoundary : public ::testing::Test {
protected:
    LoaderBoundary() { std::fill(std::begin(images->FlashImage), std::end(images->FlashImage), 0xFF); }

    // The job of kind on a loader of part with abilities can, through RunJob.
    int Run(JobKind kind, const Part& part, Abilities can)
    {
        loader = std::make_unique<FakeLoader>(part, can, window.Events);
        JobContext job{*loader, window, *images, random};
        return RunJob(EntryOf(kind), job);
    }

    RecordingWindow window;
    std::unique_ptr<MemoryImages> images = std::make_unique<MemoryImages>();
    std::minstd_rand random;
    std::unique_ptr<FakeLoader> loader;
};

TEST_F(LoaderBoundary, ALoaderWithoutEepromEndsTheEepromJobsAtOnceWithOneText)
{
    const std::pair<JobKind, std::string> cases[] = {
        {JobKind::WriteEeprom, "The fake loader cannot write the EEPROM"},
        {JobKind::VerifyEeprom, "The fake loader cannot read the EEPROM"},
        {JobKind::ReadEeprom, "The fake loader cannot read the EEPROM"},
        {JobKind::TestEeprom, "The fake loader cannot write the EEPROM"},
    };
    for (const auto& [kind, text] : cases) {
        SCOPED_TRACE(text);
        window.Events.clear();
        window.Boxes.clear();
        EXPECT_EQ(Run(kind, kATmega328P, kEveryAbility.Without({Ability::WriteEeprom, Ability::ReadEeprom})), 0);
        // Not a word to the loader: no Begin, no drain, nothing to wait for.
        EXPECT_EQ(window.Events, (std::vector<std::string>{"box:" + text, "log:" + text + "\r\n"}));
        EXPECT_EQ(window.Boxes.back().Flags, MB_ICONWARNING);
    }
    // The jobs it can do still run.
    window.Events.clear();
    EXPECT_EQ(Run(JobKind::Fuses, kATmega328P, kEveryAbility.Without({Ability::WriteEeprom})), 1);
    EXPECT_EQ(window.Events.front(), "loader:begin");
    EXPECT_EQ(window.Events.back(), "loader:end");
}

TEST_F(LoaderBoundary, WritingWalksThePartsOwnPagesUpToItsApplicationEnd)
{
    const std::vector<std::uint8_t> program = VariedBytes(0x7800);
    std::copy(program.begin(), program.end(), images->FlashImage);
    const Part optibootUno = WithBootStart(kATmega328P, 0x7E00);

    EXPECT_EQ(Run(JobKind::WriteProgram, optibootUno, kEveryAbility), 1);

    // 252 pages of 128 bytes, each from its own place in the image; the loader's own
    // section stays as it was.
    EXPECT_TRUE(std::equal(loader->Flash.begin(), loader->Flash.begin() + 0x7800, program.begin()));
    EXPECT_TRUE(std::all_of(loader->Flash.begin() + 0x7800, loader->Flash.end(), [](auto b) { return b == 0xFF; }));
    std::vector<std::string> expected = {"loader:begin", "loader:drain"};
    for (int page = 0; page < 252; ++page) {
        char label[16];
        std::snprintf(label, sizeof label, "%6.2f%%", page * 100.0 / 252);
        expected.insert(expected.end(), {"loader:write " + std::to_string(page),
                                         "progress:" + std::to_string(page * 248 / 252),
                                         "text:1012:" + std::string(label), "pump"});
    }
    expected.insert(expected.end(),
                    {"text:1012:100.0%", "box:WriteProgram OK", "log:WriteProgramOK\r\n", "loader:end"});
    EXPECT_EQ(window.Events, expected);
}

TEST_F(LoaderBoundary, AStopRequestEndsAJobAfterItsUnitWithoutAReport)
{
    // The write's pages go through WritePages, the verify's through the job's own loop.
    for (const JobKind kind : {JobKind::WriteProgram, JobKind::VerifyProgram}) {
        SCOPED_TRACE(EntryOf(kind).CommandName);
        window.Events.clear();
        loader = std::make_unique<FakeLoader>(kATmega328P, kEveryAbility.Without({Ability::PageChecksums}),
                                              window.Events);
        const auto units = [this] {
            return std::count_if(window.Events.begin(), window.Events.end(),
                                 [](const std::string& event) { return event.starts_with("progress:"); });
        };
        JobContext job{*loader, window, *images, random, {}, [&units] { return units() >= 3; }};
        EXPECT_EQ(RunJob(EntryOf(kind), job), 0);
        EXPECT_EQ(units(), 3);
        // Nothing shown of its own, and the loader's End still runs.
        EXPECT_EQ(std::count_if(window.Events.begin(), window.Events.end(),
                                [](const std::string& event) { return event.starts_with("box:"); }),
                  0);
        EXPECT_EQ(window.Events.back(), "loader:end");
    }
}

TEST_F(LoaderBoundary, VerifyingAndReadingBackCountOverThePartsPages)
{
    const std::vector<std::uint8_t> program = VariedBytes(0x7800);
    std::copy(program.begin(), program.end(), images->FlashImage);
    ASSERT_EQ(Run(JobKind::WriteProgram, kATmega328P, kEveryAbility), 1);
    const std::vector<std::uint8_t> written = loader->Flash;
    window.Events.clear();
    window.LogText.clear();

    // The loader keeps what was written, but for two bytes in different pages.
    auto verify = std::make_unique<FakeLoader>(kATmega328P, kEveryAbility, window.Events);
    verify->Flash = written;
    verify->Flash[0x0080] ^= 0x01;
    verify->Flash[0x77FF] ^= 0x10;
    JobContext job{*verify, window, *images, random};
    EXPECT_EQ(RunJob(EntryOf(JobKind::VerifyProgram), job), 0);
    EXPECT_EQ(window.LogText, "Ошибка. Число расхождений=2\r\n");
    EXPECT_EQ(std::count(window.Events.begin(), window.Events.end(), "loader:read 239"), 1);
    EXPECT_EQ(std::count(window.Events.begin(), window.Events.end(), "loader:read 240"), 0);

    // A read-back takes the whole flash, 256 pages of 128 bytes, into a 32 KB file.
    TempDir dir;
    window.DialogPaths.push_back(dir.File("back.hex"));
    EXPECT_EQ(RunJob(EntryOf(JobKind::ReadProgram), job), 1);
    EXPECT_TRUE(std::equal(verify->Flash.begin(), verify->Flash.end(), images->ReadBackImage));
    EXPECT_EQ(std::count(window.Events.begin(), window.Events.end(), "loader:read 255"), 1);
    EXPECT_EQ(window.Texts[1012], "100.0%");
    std::string text = ReadWholeFile(dir.File("back.hex"));
    EXPECT_NE(text.find(":107ff000"), std::string::npos); // the last line of 32 KB
    EXPECT_EQ(text.find(":10800000"), std::string::npos);
}

TEST_F(LoaderBoundary, TheFilesPagesAreThePartsPagesThatHoldItsData)
{
    // Data at 0x80..0x9F and 0x2A0..0x2BF: pages 1 and 5 of 128 bytes, 0 and 2 of 256,
    // 2 and 10 of 64 (a part the table does not know, as a Link 2 loader may name it).
    images->ProgramFilePages[0x80 / kFileMarkSize] = images->ProgramFilePages[0x2A0 / kFileMarkSize] = kFileMarkSize;
    constexpr Part kSmallPages{"part 1E 93 0A", "part 1E 93 0A", {0x1E, 0x93, 0x0A}, 0x2000, 64, 0x1800, 0x200};
    const std::pair<const Part*, std::vector<std::string>> cases[] = {
        {&kATmega328P, {"loader:write 1", "loader:write 5"}},
        {&kATmega644, {"loader:write 0", "loader:write 2"}},
        {&kSmallPages, {"loader:write 2", "loader:write 10"}},
    };
    for (const auto& [part, writes] : cases) {
        SCOPED_TRACE(part->Name);
        window.Events.clear();
        window.LogText.clear();
        loader = std::make_unique<FakeLoader>(*part, kEveryAbility, window.Events);
        JobContext job{*loader, window, *images, random};
        job.Input.FilePagesOnly = true;
        EXPECT_EQ(RunJob(EntryOf(JobKind::WriteProgram), job), 1);
        std::vector<std::string> written;
        std::copy_if(window.Events.begin(), window.Events.end(), std::back_inserter(written),
                     [](const std::string& e) { return e.rfind("loader:write", 0) == 0; });
        EXPECT_EQ(written, writes);
        EXPECT_EQ(window.LogText.substr(0, window.LogText.find('\r')),
                  "File pages only: 2 of " + std::to_string(part->ApplicationPages()) + " pages");
    }
}

TEST_F(LoaderBoundary, PageChecksumsSkipThePagesTheDeviceHoldsAndReadBackOnlyTheOthers)
{
    const Abilities checksums = kEveryAbility.With({Ability::PageChecksums});
    const std::vector<std::uint8_t> program = VariedBytes(0x7800);
    std::copy(program.begin(), program.end(), images->FlashImage);
    loader = std::make_unique<FakeLoader>(kATmega328P, checksums, window.Events);
    std::copy(program.begin(), program.end(), loader->Flash.begin());
    loader->Flash[3 * 128 + 5] = ~program[3 * 128 + 5];
    loader->Flash[200 * 128] = ~program[200 * 128];
    JobContext job{*loader, window, *images, random};

    EXPECT_EQ(RunJob(EntryOf(JobKind::VerifyProgram), job), 0);
    EXPECT_EQ(window.LogText, "Ошибка. Число расхождений=2\r\n");
    std::vector<std::string> calls;
    std::copy_if(window.Events.begin(), window.Events.end(), std::back_inserter(calls),
                 [](const std::string& e) { return e.rfind("loader:", 0) == 0; });
    EXPECT_EQ(calls, (std::vector<std::string>{"loader:begin", "loader:drain", "loader:checksums 240",
                                               "loader:read 3", "loader:read 200", "loader:end"}));
    // What was not read again is known to be the image's: the read-back holds the device.
    EXPECT_TRUE(std::equal(loader->Flash.begin(), loader->Flash.begin() + 0x7800, images->ReadBackImage));

    window.Events.clear();
    window.LogText.clear();
    EXPECT_EQ(RunJob(EntryOf(JobKind::WriteProgram), job), 1);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), loader->Flash.begin()));
    EXPECT_EQ(window.LogText, "Skipped 238 of 240 pages: the device holds them already\r\nWriteProgramOK\r\n");
    EXPECT_EQ(std::count_if(window.Events.begin(), window.Events.end(),
                            [](const std::string& e) { return e.rfind("loader:write", 0) == 0; }),
              2);
    // The progress runs over the pages written.
    EXPECT_EQ(window.Texts[1012], "100.0%");
    EXPECT_NE(std::find(window.Events.begin(), window.Events.end(), "text:1012: 50.00%"), window.Events.end());

    // Written once more, nothing is left to send.
    window.Events.clear();
    EXPECT_EQ(RunJob(EntryOf(JobKind::WriteProgram), job), 1);
    EXPECT_EQ(std::count_if(window.Events.begin(), window.Events.end(),
                            [](const std::string& e) { return e.rfind("loader:write", 0) == 0; }),
              0);
}

// Asking a page's checksum costs the loader time too: where the device holds none of the
// first pages, the file's pages with data are written without asking, its erased ones
// still asked.
TEST_F(LoaderBoundary, BeforeAWriteTheFirstPagesChecksumsTellWhetherTheOthersAreAsked)
{
    const Abilities checksums = kEveryAbility.With({Ability::PageChecksums});
    // Data in pages 0 to 9 and 100 of the ATmega328P's 240; the others erased.
    const std::vector<std::uint8_t> program = VariedBytes(10 * 128);
    std::fill(std::begin(images->FlashImage), std::end(images->FlashImage), 0xFF);
    std::copy(program.begin(), program.end(), images->FlashImage);
    std::copy_n(program.begin(), 128, images->FlashImage + 100 * 128);
    const auto altered = [&](std::initializer_list<int> pages) {
        std::vector<std::uint8_t> flash(images->FlashImage, images->FlashImage + 0x8000);
        for (const int page : pages)
            flash[std::size_t(page) * 128 + 7] ^= 0x5A;
        return flash;
    };
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Device;
        std::vector<std::string> Calls; // checksums and writes
        const char* Log;
    };
    const std::vector<std::string> fileWritten = {"loader:write 0", "loader:write 1", "loader:write 2",
                                                  "loader:write 3", "loader:write 4", "loader:write 5",
                                                  "loader:write 6", "loader:write 7", "loader:write 8",
                                                  "loader:write 9", "loader:write 100"};
    const auto asking = [](std::vector<std::string> calls, std::vector<std::string> writes) {
        calls.insert(calls.end(), writes.begin(), writes.end());
        return calls;
    };
    const Case cases[] = {
        {"an erased device", std::vector<std::uint8_t>(0x8000, 0xFF),
         asking({"loader:checksums 8", "loader:checksums 229"}, fileWritten),
         "Skipped 229 of 240 pages: the device holds them already\r\nWriteProgramOK\r\n"},
        {"the file on the device", altered({}), {"loader:checksums 8", "loader:checksums 232"},
         "Skipped 240 of 240 pages: the device holds them already\r\nWriteProgramOK\r\n"},
        {"the file but for one of the first pages", altered({2}),
         {"loader:checksums 8", "loader:checksums 232", "loader:write 2"},
         "Skipped 239 of 240 pages: the device holds them already\r\nWriteProgramOK\r\n"},
        // Pages 8, 9 and 100 are held already, and written all the same.
        {"another program in the first pages", altered({0, 1, 2, 3, 4, 5, 6, 7}),
         asking({"loader:checksums 8", "loader:checksums 229"}, fileWritten),
         "Skipped 229 of 240 pages: the device holds them already\r\nWriteProgramOK\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        window.Events.clear();
        window.LogText.clear();
        loader = std::make_unique<FakeLoader>(kATmega328P, checksums, window.Events);
        std::copy(c.Device.begin(), c.Device.end(), loader->Flash.begin());
        JobContext job{*loader, window, *images, random};
        EXPECT_EQ(RunJob(EntryOf(JobKind::WriteProgram), job), 1);
        std::vector<std::string> calls;
        std::copy_if(window.Events.begin(), window.Events.end(), std::back_inserter(calls), [](const std::string& e) {
            return e.rfind("loader:checksums", 0) == 0 || e.rfind("loader:write", 0) == 0;
        });
        EXPECT_EQ(calls, c.Calls);
        EXPECT_EQ(window.LogText, c.Log);
        EXPECT_TRUE(std::equal(loader->Flash.begin(), loader->Flash.begin() + 0x7800, images->FlashImage));
    }
}

TEST_F(LoaderBoundary, APartLargerThanTheImagesIsRefusedBeforeItsFirstPage)
{
    // No part of the table is; a loader might still name one.
    Part huge = kATmega2560;
    huge.FlashSize = 2 * kFlashCapacity;
    huge.BootStart = huge.FlashSize - 2048;
    EXPECT_EQ(Run(JobKind::ReadProgram, huge, kEveryAbility), 0);
    const std::string text = "ATmega2560 has 524288 bytes of flash; this build holds 262144";
    EXPECT_EQ(window.Events,
              (std::vector<std::string>{"loader:begin", "box:" + text, "log:" + text + "\r\n", "loader:end"}));
    window.Events.clear();
    EXPECT_EQ(Run(JobKind::Fuses, huge, kEveryAbility), 1);
}

// The whole of the largest part: every page of its application area written and
// verified, its whole flash read into a file that loads back for it.
TEST_F(LoaderBoundary, TheJobsCoverTheWholeMega)
{
    const Part& mega = kATmega2560;
    const std::vector<std::uint8_t> program = VariedBytesWithErased(std::size_t(mega.BootStart));
    std::copy(program.begin(), program.end(), images->FlashImage);
    images->ProgramNumBytes = mega.BootStart;
    images->ProgramMaxAddress = mega.BootStart - 1;
    loader = std::make_unique<FakeLoader>(mega, kEveryAbility, window.Events);
    JobContext job{*loader, window, *images, random};

    ASSERT_EQ(RunJob(EntryOf(JobKind::WriteProgram), job), 1) << window.LogText;
    EXPECT_TRUE(std::equal(program.begin(), program.end(), loader->Flash.begin()));
    EXPECT_TRUE(std::all_of(loader->Flash.begin() + mega.BootStart, loader->Flash.end(),
                            [](std::uint8_t byte) { return byte == 0xFF; }));
    std::vector<std::string> labels;
    for (const std::string& event : window.Events) {
        if (event.rfind("text:1012:", 0) == 0)
            labels.push_back(event.substr(10));
    }
    EXPECT_EQ(std::count_if(window.Events.begin(), window.Events.end(),
                            [](const std::string& e) { return e.rfind("loader:write", 0) == 0; }),
              1016);
    // The bar runs over its 248 steps once: page 1015 of 1016 leaves it at 247.
    EXPECT_EQ(window.Progress, 247);
    ASSERT_EQ(labels.size(), 1017u);
    EXPECT_EQ(labels[1015], " 99.90%");

    // The whole flash, the boot section too, into a file that loads back for the part.
    TempDir dir;
    const std::string path = dir.File("mega.hex");
    loader->Flash.back() = 0x5A;
    window.DialogPaths.push_back(path);
    ASSERT_EQ(RunJob(EntryOf(JobKind::ReadProgram), job), 1) << window.LogText;
    EXPECT_EQ(window.Progress, 1023 * 248 / 1024);
    images->NamedPart = &mega;
    window.DialogPaths.push_back(path);
    EXPECT_EQ(LoadProgramFile(*images, window), 0) << "its boot section does not fit the part";
    EXPECT_EQ(images->ProgramNumBytes, 0);
    EXPECT_TRUE(std::equal(loader->Flash.begin(), loader->Flash.end(), images->FlashImage));
}

// Files loaded before the loader named its part: what does not fit it is refused with
// one text before anything goes to the device.
TEST_F(LoaderBoundary, FilesThatDoNotFitTheDevicesPartAreRefusedBeforeTheFirstPage)
{
    const Part& uno = kATmega328P;
    const struct {
        JobKind Kind;
        int NumBytes;
        int MaxAddress;
        std::string Text;
    } cases[] = {
        {JobKind::WriteProgram, 30721, 0x7800,
         "Program too large for the ATmega328P: data up to 30720 (7800 h), application area 0-30719 (0-77ff h)"},
        {JobKind::VerifyProgram, 1, 0xF7FF,
         "Program too large for the ATmega328P: data up to 63487 (f7ff h), application area 0-30719 (0-77ff h)"},
        {JobKind::WriteEeprom, 1025, 1024,
         "EEPROM file too large for the ATmega328P: data up to 1024 (400 h), EEPROM 0-1023 (0-3ff h)"},
        {JobKind::VerifyEeprom, 2048, 2047,
         "EEPROM file too large for the ATmega328P: data up to 2047 (7ff h), EEPROM 0-1023 (0-3ff h)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        window.Events.clear();
        const bool program = c.Kind == JobKind::WriteProgram || c.Kind == JobKind::VerifyProgram;
        (program ? images->ProgramNumBytes : images->EepromNumBytes) = c.NumBytes;
        (program ? images->ProgramMaxAddress : images->EepromMaxAddress) = c.MaxAddress;
        EXPECT_EQ(Run(c.Kind, uno, kEveryAbility), 0);
        EXPECT_EQ(window.Events, (std::vector<std::string>{"loader:begin", "box:" + c.Text,
                                                           "log:" + c.Text + "\r\n", "loader:end"}));
    }
    // What ends just below the boot section fits.
    images->ProgramNumBytes = 30720;
    images->ProgramMaxAddress = 0x77FF;
    EXPECT_EQ(Run(JobKind::WriteProgram, uno, kEveryAbility), 1);
}

TEST_F(LoaderBoundary, ADeviceOfAnotherPartThanTheNamedOneIsRefusedForItsMemories)
{
    images->NamedPart = &kATmega2560;
    const std::string text = "The device is an ATmega328P, not the ATmega2560 named for it";
    for (const JobKind kind : {JobKind::WriteProgram, JobKind::ReadProgram, JobKind::ReadEeprom}) {
        window.Events.clear();
        EXPECT_EQ(Run(kind, kATmega328P, kEveryAbility), 0);
        EXPECT_EQ(window.Events,
                  (std::vector<std::string>{"loader:begin", "box:" + text, "log:" + text + "\r\n", "loader:end"}));
    }
    // What reads no memory still runs; so does everything on the named part itself.
    EXPECT_EQ(Run(JobKind::Fuses, kATmega328P, kEveryAbility), 1);
    EXPECT_EQ(Run(JobKind::WriteProgram, WithBootStart(kATmega2560, 0x3E000), kEveryAbility), 1);
}

// The load speaks of the classic part's boot section; a device whose own section begins
// higher is written up to it, and the log says so instead of leaving the load's word.
TEST_F(LoaderBoundary, TheBootSectionNoteHoldsForTheDevicesOwnSection)
{
    TempDir dir;
    const std::string path = dir.File("boot.hex");
    WriteWholeFile(path, HexText(VariedBytes(32), 0xF7F0));
    RecordingWindow loading;
    ASSERT_EQ(LoadProgramFile(*images, loading, path), 1);
    ASSERT_NE(loading.LogText.find("16 bytes of the file lie in the boot section (f800-ffff h) and are not written"),
              std::string::npos)
        << loading.LogText;

    const Part higher = WithBootStart(kATmega644, 0xFC00);
    EXPECT_EQ(Run(JobKind::WriteProgram, higher, kEveryAbility), 1);
    EXPECT_NE(window.LogText.find("16 bytes of the file in f800-fbff h lie below the device's own boot section "
                                  "(fc00 h) and are written\r\n"),
              std::string::npos)
        << window.LogText;
    EXPECT_EQ(std::count(window.Events.begin(), window.Events.end(), "loader:write 248"), 1);
    EXPECT_EQ(loader->Flash[0xF800], images->FlashImage[0xF800]);

    // On the classic part's own section the load's note is the truth, and nothing is added.
    window.LogText.clear();
    EXPECT_EQ(Run(JobKind::WriteProgram, kATmega644, kEveryAbility), 1);
    EXPECT_EQ(window.LogText.find("boot section"), std::string::npos) << window.LogText;
}

TEST_F(LoaderBoundary, ALoaderThatCannotBeReachedEndsTheJobWithItsText)
{
    loader = std::make_unique<FakeLoader>(kATmega328P, kEveryAbility, window.Events);
    loader->BeginFailure = "STK500v1: no answer from the board on /dev/ttyUSB0: check the board and the rate";
    JobContext job{*loader, window, *images, random};
    EXPECT_EQ(RunJob(EntryOf(JobKind::WriteProgram), job), 0);
    EXPECT_EQ(window.Events, (std::vector<std::string>{"loader:begin", "box:" + loader->BeginFailure,
                                                       "log:" + loader->BeginFailure + "\r\n"}));
}

TEST(PageChecksum, IsTheCrc32OfZlibAndEthernet)
{
    const std::string text = "123456789";
    EXPECT_EQ(Crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
    EXPECT_EQ(Crc32({}), 0u);
    const std::vector<std::uint8_t> erased(256, 0xFF);
    EXPECT_NE(Crc32(erased), Crc32(std::vector<std::uint8_t>(256, 0x00)));
}

} // namespace
} // namespace tavlik::test
