// Writing, verifying and reading back the flash on the virtual device.

#include "JobFixture.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <optional>

namespace tavlik::test {
namespace {

using test::PrintTo; // found by the printer of the cases defined here

// Runs the flash jobs against a device whose memory and faults the tests set directly, then
// compares the device's flash, the images in memory and what the window recorded. A job test
// prepares the memory, the faults and the dialog answers before Run, because the job goes through
// to its end inside that call. Writing and verifying stop at F800 h, which is 248 pages of 256
// bytes, while the read-back takes all 256 pages, so the page counts and percentages differ
// between them. The last test runs no job and checks what ClassicLoader offers of a named part.
constexpr int kProgramBytes = 0xF800;

class ProgramJobsTest : public JobTest {
protected:
    // A program whose file held data in page 0 only.
    void LoadPageZeroProgram()
    {
        // The factor 7 is odd, so the 256 bytes of the page all differ (1, 8, 15 and so on, modulo
        // 256), and a byte written to a wrong offset shows up in a comparison.
        for (int i = 0; i < 256; ++i)
            images->FlashImage[i] = std::uint8_t(i * 7 + 1);
    }
    // The device holds the image over the program range.
    void DeviceHoldsImage()
    {
        // Copies nothing from F800 h up, so the device's boot section keeps its own content and
        // may differ from the image.
        std::copy(images->FlashImage, images->FlashImage + kProgramBytes, DeviceMemory().Flash.begin());
    }
};

TEST_F(ProgramJobsTest, WriteProgramWritesAll248PagesAndLeavesTheBootSection)
{
    LoadPageZeroProgram();
    auto& flash = DeviceMemory().Flash;
    // Two fillings tell the two areas apart afterwards: a program page that was skipped would
    // still hold 00 h, and a write past the end would disturb the 5A h of the boot section.
    std::fill(flash.begin(), flash.begin() + kProgramBytes, 0x00);
    std::fill(flash.begin() + kProgramBytes, flash.end(), 0x5A);

    EXPECT_EQ(Run(WriteProgram), 1);

    EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + kProgramBytes, images->FlashImage));
    EXPECT_TRUE(std::all_of(flash.begin() + kProgramBytes, flash.end(), [](std::uint8_t b) { return b == 0x5A; }));
    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{"WriteProgram OK", MB_ICONINFORMATION}}));
    EXPECT_EQ(window.LogText, "WriteProgramOK\r\n");
}

TEST_F(ProgramJobsTest, WriteProgramShowsEachPageThenPumpsAndEndsAt100Percent)
{
    ASSERT_EQ(Run(WriteProgram), 1);

    // Bar, label, pump after every page; the end label; the box; the log line.
    const auto& events = window.Events;
    // 248 pages with three events make indexes 0 to 743, and the three closing events are 744 to
    // 746. The exact size also rules out a box or log line between the pages.
    ASSERT_EQ(events.size(), 248u * 3 + 3);
    for (int page = 0; page < 248; ++page) {
        EXPECT_EQ(events[3 * page], "progress:" + std::to_string(page));
        // Only the start of the event is compared here, as rfind from position 0 is a prefix test;
        // the percentages are checked further down.
        EXPECT_EQ(events[3 * page + 1].rfind("text:1012:", 0), 0u) << events[3 * page + 1];
        EXPECT_EQ(events[3 * page + 2], "pump");
    }
    EXPECT_EQ(events[744], "text:1012:100.0%");
    EXPECT_EQ(events[745], "box:WriteProgram OK");
    EXPECT_EQ(events[746], "log:WriteProgramOK\r\n");

    auto labels = window.Labels();
    EXPECT_EQ(labels[0], "  0.00%");
    // The label is the page's index over 248, not the number of pages done: page 1 gives 0.403,
    // page 124 gives 50 and page 247 gives 99.597. So 100 percent comes from the separate end
    // label, and the bar stays at 247.
    EXPECT_EQ(labels[1], "  0.40%");
    EXPECT_EQ(labels[124], " 50.00%");
    EXPECT_EQ(labels[247], " 99.60%");
    EXPECT_EQ(window.Texts[IDC_PERCENT], "100.0%");
    EXPECT_EQ(window.Progress, 247);
}

// A locale whose decimal separator is a comma, made for the test with localedef and
// switched on for numbers, as the window's toolkit switches on the user's locale.
class CommaDecimalLocale {
public:
    explicit CommaDecimalLocale(const TempDir& dir)
    {
        const std::string source = dir.File("comma.src");
        WriteWholeFile(source, "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
        const std::string output = dir.File("comma");
        // localedef warns about the categories left out and exits with 1; the
        // locale is written all the same.
        const char* argv[] = {"localedef", "-c", "-i", source.c_str(), "--no-archive", output.c_str(), nullptr};
        pid_t child = 0;
        // Leaving here keeps oldNumeric_ empty, which tells the destructor that neither the locale
        // nor LOCPATH was touched.
        if (posix_spawnp(&child, "localedef", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            return;
        int status = 0;
        // The locale can be loaded only once localedef has finished writing it. The status is not
        // examined, since an exit code of 1 is expected; whether the locale loads decides instead.
        waitpid(child, &status, 0);
        const char* oldPath = std::getenv("LOCPATH");
        // Both old values are copied into strings, because the pointers from getenv and setlocale
        // may not outlast the setenv and setlocale calls below. The optional keeps an unset
        // LOCPATH apart from an empty one.
        oldLocPath_ = oldPath ? std::make_optional<std::string>(oldPath) : std::nullopt;
        oldNumeric_ = std::setlocale(LC_NUMERIC, nullptr);
        // Must come before setlocale, which looks for the directory "comma" under LOCPATH.
        setenv("LOCPATH", dir.Path().c_str(), 1);
        // On failure setlocale returns null and leaves the current locale in force, so Active() is
        // then false.
        active_ = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    // Puts the process-wide state back for the tests that run after this one, also when the test
    // is skipped or an ASSERT leaves it early.
    ~CommaDecimalLocale()
    {
        if (oldNumeric_.empty())
            return;
        std::setlocale(LC_NUMERIC, oldNumeric_.c_str());
        if (oldLocPath_)
            setenv("LOCPATH", oldLocPath_->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    bool Active() const { return active_; }

private:
    bool active_ = false;
    std::string oldNumeric_;
    std::optional<std::string> oldLocPath_;
};

TEST_F(ProgramJobsTest, WriteProgramLabelsKeepTheirDecimalPointInAnyLocale)
{
    // The expected labels are printed before the locale is switched; afterwards this same snprintf
    // would write a comma.
    std::vector<std::string> expected;
    for (int page = 0; page < 248; ++page) {
        char label[16];
        std::snprintf(label, sizeof label, "%6.2f%%", double(page) / 248 * 100.0);
        expected.push_back(label);
    }
    expected.push_back("100.0%");
    CommaDecimalLocale comma(dir);
    if (!comma.Active())
        GTEST_SKIP() << "localedef could not make a test locale";
    // Proves that plain printf output does change under the locale. Without this check the test
    // could pass while the decimal point was in force all along.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 0.5);
    ASSERT_STREQ(printed, "0,50") << "the test locale is not in force";

    ASSERT_EQ(Run(WriteProgram), 1);

    EXPECT_EQ(window.Labels(), expected);
}

TEST_F(ProgramJobsTest, WriteProgramFailingAtPageZeroLeavesTheDisplayAsAnEarlierJobLeftIt)
{
    // Sets what a complete write leaves behind, then clears the events so that this preparation is
    // not counted as output of the job.
    window.SetProgress(247);
    window.SetItemText(IDC_PERCENT, "100.0%");
    window.Events.clear();
    Faults().Silent = true;

    EXPECT_EQ(Run(WriteProgram), 0);

    EXPECT_EQ(window.Progress, 247);
    EXPECT_EQ(window.Texts[IDC_PERCENT], "100.0%");
    EXPECT_TRUE(window.Positions().empty());
    EXPECT_TRUE(window.Labels().empty());
    EXPECT_EQ(window.Pumps, 0);
}

TEST_F(ProgramJobsTest, WriteProgramFailingMidJobShowsTheCommandTextAndStopsThere)
{
    auto& flash = DeviceMemory().Flash;
    std::fill(flash.begin(), flash.end(), 0x00);
    // Pages 0 to 99 succeed and page 100 gets the wrong status. The 45 in the text is the decimal
    // code of '-'.
    AfterUnits(100, [this] { Faults().WrongStatusByte = '-'; });

    EXPECT_EQ(Run(WriteProgram), 0);

    const std::string text = "Error End Command Status=-(45)";
    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{text, MB_ICONWARNING}}));
    EXPECT_EQ(window.LogText, text + "\r\n");
    EXPECT_EQ(window.Events.back(), "log:" + text + "\r\n");
    // The box comes after the purge, and nothing waits once it is closed.
    EXPECT_EQ(window.BoxTimes[0], endedAt);
    // Bar and label of the last good page; nothing after the failing one was sent.
    EXPECT_EQ(window.Progress, 99);
    // 99 / 248 is 39.919 percent, the label of the last page that succeeded. Below, that page
    // holds the image's FF h, while page 100 keeps the 00 h filled in before the job.
    EXPECT_EQ(window.Texts[IDC_PERCENT], " 39.92%");
    EXPECT_EQ(flash[99 * 256], 0xFF);
    EXPECT_EQ(flash[100 * 256], 0x00);
}

// One device state and the answer expected for it. The text "OK" in Box also selects the expected
// result 1 and the success line in the log; with another text the result is 0 and the log repeats
// the box.
struct VerifyCase {
    const char* Name;
    std::vector<int> ChangedAddresses; // on the device
    const char* Box;
    unsigned Flags;
};

class VerifyProgramTest : public ProgramJobsTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyProgramTest, CountsTheDifferingBytesOfTheProgramRangeOnly)
{
    LoadPageZeroProgram();
    images->FlashImage[0xF900] = 0x77; // loaded, but above the program range
    DeviceHoldsImage();
    // Flipping one bit changes the byte whatever it held, so the number of listed addresses below
    // F800 h is the expected count. An address listed twice would be flipped back.
    for (int address : GetParam().ChangedAddresses)
        DeviceMemory().Flash[address] ^= 0x01;

    int result = Run(VerifyProgram);

    bool ok = std::string(GetParam().Box) == "OK";
    EXPECT_EQ(result, ok ? 1 : 0);
    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{GetParam().Box, GetParam().Flags}}));
    EXPECT_EQ(window.LogText, ok ? std::string("VerifyProgram OK\r\n") : GetParam().Box + std::string("\r\n"));
    // The count comes after the display reached its end.
    auto done = std::find(window.Events.begin(), window.Events.end(), "text:1012:100.0%");
    auto box = std::find(window.Events.begin(), window.Events.end(), "box:" + std::string(GetParam().Box));
    // Had the end label not been shown, done would be the end of the events and this comparison
    // would fail.
    EXPECT_LT(done, box);
    EXPECT_EQ(window.Progress, 247);
    // The read-back must hold the device's bytes, the flipped ones included, and not a copy of the
    // loaded image.
    EXPECT_TRUE(std::equal(images->ReadBackImage, images->ReadBackImage + kProgramBytes, DeviceMemory().Flash.begin()));
}

// The addresses sit on the borders: F7FF h is the last byte compared and F800 h the first one
// ignored. The three changes within page 7 show that bytes are counted, not pages.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyProgramTest,
    ::testing::Values(VerifyCase{"Matching", {}, "OK", MB_ICONINFORMATION},
                      VerifyCase{"BootSectionDiffers", {0xF800, 0xFFFF}, "OK", MB_ICONINFORMATION},
                      VerifyCase{"ThreeInOnePage", {0x0700, 0x0701, 0x07FF}, "Ошибка. Число расхождений=3", MB_ICONWARNING},
                      VerifyCase{"FirstAndLastByte", {0x0000, 0xF7FF}, "Ошибка. Число расхождений=2", MB_ICONWARNING}),
    [](const auto& tested) { return std::string(tested.param.Name); });

TEST_F(ProgramJobsTest, VerifyProgramEndsWithTheChecksumErrorAndNoCount)
{
    DeviceHoldsImage();
    // Ten pages are read well, so the bar stops at 9, the index of the last good one.
    AfterUnits(10, [this] { Faults().BadChecksum = true; });

    EXPECT_EQ(Run(VerifyProgram), 0);

    // The command's own purge may report the rest of the reply first; no count follows.
    ASSERT_FALSE(window.Boxes.empty());
    EXPECT_EQ(window.Boxes.back(), (ShownBox{"Error CRS at ReadPage Readed Data", MB_ICONWARNING}));
    for (const std::string& text : window.BoxTexts())
        EXPECT_EQ(text.find("Число расхождений"), std::string::npos) << text;
    // Just one line is logged, even if the purge has shown a box of its own before.
    EXPECT_EQ(window.LogText, "Error CRS at ReadPage Readed Data\r\n");
    EXPECT_EQ(window.Progress, 9);
}

TEST_F(ProgramJobsTest, ReadProgramToFileSavesAll256PagesForReadHexToLoadBack)
{
    auto& flash = DeviceMemory().Flash;
    // Mixes the page number into the offset, so pages differ from one another: offset 5 holds 5 in
    // page 0 and 6 in page 3. Pages swapped in the file would be noticed.
    for (int i = 0; i < kClassicPart.FlashSize; ++i)
        flash[i] = std::uint8_t(i ^ (i >> 8));
    // Two different names show which one the dialog starts from: the EEPROM file's. Both must be
    // unchanged afterwards, so the path chosen for saving is not remembered in either.
    images->EepromFileName = dir.File("device_eep.hex");
    images->ProgramFileName = dir.File("program.hex");
    const std::string path = dir.File("flash.hex");
    window.DialogPaths.push_back(path);

    EXPECT_EQ(Run(ReadProgramToFile), 1);

    ASSERT_EQ(window.Dialogs.size(), 1u);
    const FileDialogRequest& dialog = window.Dialogs[0];
    EXPECT_TRUE(dialog.Save);
    EXPECT_EQ(dialog.Title, "Запись программы в файл");
    EXPECT_EQ(dialog.InitialPath, dir.File("device_eep.hex"));
    EXPECT_EQ(dialog.DefaultExtension, "hex");
    EXPECT_EQ(dialog.Filter, kHexFileFilter);
    EXPECT_EQ(dialog.Flags, OFN_EXPLORER | OFN_OVERWRITEPROMPT);
    EXPECT_EQ(images->EepromFileName, dir.File("device_eep.hex"));
    EXPECT_EQ(images->ProgramFileName, dir.File("program.hex"));

    auto labels = window.Labels();
    // 256 page labels and the end label: the boot section is read too, and page 255 shows 255 /
    // 256, or 99.61 percent.
    ASSERT_EQ(labels.size(), 257u);
    EXPECT_EQ(labels[255], " 99.61%");
    EXPECT_EQ(labels[256], "100.0%");
    EXPECT_EQ(window.Progress, 255);
    // The dialog opens once the whole flash has been read; saving is silent.
    EXPECT_EQ(window.Events.back(), "dialog:Запись программы в файл");
    EXPECT_TRUE(window.Boxes.empty());
    EXPECT_TRUE(window.LogText.empty());

    auto loaded = std::make_unique<std::uint8_t[]>(kClassicPart.FlashSize);
    int byteCount = 0;
    ASSERT_EQ(LoadBack(path, loaded.get(), kClassicPart.FlashSize, byteCount), 1);
    EXPECT_EQ(byteCount, kClassicPart.FlashSize);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), loaded.get()));
}

TEST_F(ProgramJobsTest, ReadProgramToFileCancelledWritesAndShowsNothing)
{
    DeviceMemory().Flash[0x1234] = 0x42;

    // No path was queued for the dialog, which counts as cancelling it. The marker byte in the
    // read-back image shows that the device had been read by then.
    EXPECT_EQ(Run(ReadProgramToFile), 0);

    EXPECT_EQ(window.Dialogs.size(), 1u);
    EXPECT_TRUE(window.Boxes.empty());
    EXPECT_TRUE(window.LogText.empty());
    EXPECT_EQ(images->ReadBackImage[0x1234], 0x42);
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        EXPECT_NE(entry.path().extension(), ".hex") << entry.path();
}

// The classic commands' 256-byte pages numbered in one byte and 16-byte blocks reach
// 64 KB of flash and 4 KB of EEPROM: of a named part, the loader offers what they reach.
TEST_F(JobTest, TheClassicLoaderOffersWhatItsCommandsReachOfANamedPart)
{
    EXPECT_TRUE(ClassicLoader(link).Target() == kClassicPart);
    EXPECT_TRUE(ClassicLoader(link, kATmega644).Target() == kClassicPart);
    const struct {
        const Part& Named;
        const char* Name;
        int FlashSize;
        int BootStart;
        int EepromSize;
    } cases[] = {
        {kATmega328P, "ATmega328P", 0x8000, 0x7800, 0x400},
        {kATmega644P, "ATmega644P", 0x10000, 0xF800, 0x800},
        {kATmega1284P, "ATmega1284P (its first 64 KB: the classic commands)", 0x10000, 0x10000, 0x1000},
        {kATmega2560, "ATmega2560 (its first 64 KB: the classic commands)", 0x10000, 0x10000, 0x1000},
    };
    // The larger parts have their boot section above 64 KB, so BootStart equals FlashSize and
    // everything within reach is application area. The ATmega328P keeps its own sizes, but its
    // 7800 h bytes of application area are walked as 120 pages of 256 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ClassicLoader classic(link, c.Named);
        const Part& target = classic.Target();
        EXPECT_STREQ(target.Name, c.Name);
        EXPECT_EQ(target.DeviceSignature, c.Named.DeviceSignature);
        EXPECT_EQ(target.PageSize, 256);
        EXPECT_EQ(target.FlashSize, c.FlashSize);
        EXPECT_EQ(target.BootStart, c.BootStart);
        EXPECT_EQ(target.EepromSize, c.EepromSize);
    }
}

} // namespace
} // namespace tavlik::test
