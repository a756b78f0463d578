// Writing, verifying and reading back the EEPROM on the virtual device.

#include "JobFixture.h"

#include <algorithm>

namespace tavlik::test {
namespace {

using test::PrintTo; // found by the printer of the cases defined here

// Fixture for the EEPROM jobs, adding two ways to prepare the images and the device to JobTest.
// JobTest has already filled the EEPROM image with 0xFF, so addresses above the loaded maximum
// stay 0xFF unless a test sets them.
class EepromJobsTest : public JobTest {
protected:
    // An EEPROM file that set addresses 0..maxAddress.
    void LoadEeprom(int maxAddress)
    {
        // The pattern gives neighbouring addresses different values, so shifted data shows up:
        // address 0 holds 1, address 1 holds 4 and address 20 holds 61. The cast wraps at 256, so
        // the pattern repeats after 256 addresses.
        for (int i = 0; i <= maxAddress; ++i)
            images->EepromImage[i] = std::uint8_t(i * 3 + 1);
        // The maximum is inclusive, so the byte count is one more: 21 bytes for a maximum of 20.
        images->EepromMaxAddress = maxAddress;
        images->EepromNumBytes = maxAddress + 1;
    }
    void DeviceHoldsImage()
    {
        // Copies as many bytes as the device's EEPROM holds, including the 0xFF tail above the
        // loaded range. Call it after the image is set, because later changes to the image do not
        // reach the device.
        std::copy_n(images->EepromImage, DeviceMemory().Eeprom.size(), DeviceMemory().Eeprom.begin());
    }
};

// One loaded range and the progress it must give. The jobs work in blocks of 16 bytes and show the
// block's start address as a share of MaxAddress, on a bar of 248 steps. For MaxAddress 20, block
// 1 starts at 16: 16 * 248 / 20 = 198.4, cut to 198, and the label is 80.00%.
struct ScaleCase {
    const char* Name;
    int MaxAddress;
    // May list fewer positions than there are blocks, but never more, since the comparison reads
    // this many recorded positions.
    std::vector<int> FirstPositions; // of the bar, from block 0 on
    std::size_t Blocks;
    int LastPosition;
    const char* LastLabel; // after the last block, before "100.0%"
};

class EepromScaleTest : public EepromJobsTest,
                        public ::testing::WithParamInterface<std::tuple<ScaleCase, bool>> {};

// Runs write and verify against the same expectations, as both must show the same progress. The
// device holds the image beforehand, so verify finds no mismatch.
TEST_P(EepromScaleTest, BarAndLabelFollowTheLoadedRange)
{
    const auto& [scale, verify] = GetParam();
    LoadEeprom(scale.MaxAddress);
    DeviceHoldsImage();

    EXPECT_EQ(Run(verify ? VerifyEeprom : WriteEeprom), 1);

    auto positions = window.Positions();
    auto labels = window.Labels();
    // Both sizes are asserted before the elements are used, because the checks below index and
    // compare by block count.
    ASSERT_EQ(positions.size(), scale.Blocks);
    // Each block sets one label, and the closing "100.0%" adds one more.
    ASSERT_EQ(labels.size(), scale.Blocks + 1);
    EXPECT_TRUE(std::equal(scale.FirstPositions.begin(), scale.FirstPositions.end(), positions.begin()));
    EXPECT_EQ(positions.back(), scale.LastPosition);
    EXPECT_EQ(labels[scale.Blocks - 1], scale.LastLabel);
    EXPECT_EQ(labels.back(), "100.0%");
    // The closing label does not move the bar. With MaxAddress 15 the single block starts at 0, so
    // the bar ends at 0 while the label says 100.0%.
    EXPECT_EQ(window.Progress, scale.LastPosition);
    // Events are pumped once per block, which is also what AfterUnits counts.
    EXPECT_EQ(window.Pumps, int(scale.Blocks));
    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{"OK", MB_ICONINFORMATION}}));
    EXPECT_EQ(window.LogText, verify ? "VerifyEeprom OK\r\n" : "WriteEeprom OK\r\n");
}

// Five ranges combined with both jobs give ten tests. Max15 and Max16 stand on either side of a
// block boundary: address 16 needs a second block, which starts at the maximum itself and so fills
// the bar. In Max2047 the last block starts at 2032, and 2032 * 248 / 2047 gives 246.
INSTANTIATE_TEST_SUITE_P(
    Cases, EepromScaleTest,
    ::testing::Combine(
        ::testing::Values(ScaleCase{"Max20", 20, {0, 198}, 2, 198, " 80.00%"},
                          ScaleCase{"Max16", 16, {0, 248}, 2, 248, "100.00%"},
                          ScaleCase{"Max2047", 2047, {0, 1, 3}, 128, 246, " 99.27%"},
                          ScaleCase{"Max15", 15, {0}, 1, 0, "  0.00%"},
                          // Block 0 is the whole range: full bar once it is done.
                          ScaleCase{"Max0", 0, {248}, 1, 248, "100.00%"}),
        ::testing::Bool()),
    [](const auto& tested) {
        return std::string(std::get<0>(tested.param).Name) + (std::get<1>(tested.param) ? "Verify" : "Write");
    });

// Address 20 lies in block 1, so 32 bytes are sent. Clearing the device to 0x00 first tells the
// three regions apart: loaded data, the image's 0xFF up to the block's end, and untouched memory
// from 32 on.
TEST_F(EepromJobsTest, WriteEepromSendsWholeBlocksUpToTheLastLoadedAddress)
{
    LoadEeprom(20);
    auto& eeprom = DeviceMemory().Eeprom;
    std::fill(eeprom.begin(), eeprom.end(), 0x00);

    EXPECT_EQ(Run(WriteEeprom), 1);

    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.begin() + 21, images->EepromImage));
    EXPECT_TRUE(std::all_of(eeprom.begin() + 21, eeprom.begin() + 32, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(eeprom.begin() + 32, eeprom.end(), [](std::uint8_t b) { return b == 0x00; }));
    EXPECT_EQ(window.Labels(), (std::vector<std::string>{"  0.00%", " 80.00%", "100.0%"}));
}

TEST_F(EepromJobsTest, WriteEepromWithMaxAddressZeroWritesBlockZeroAlone)
{
    // EepromMaxAddress is left as the fixture created it, and the other 15 bytes of the block come
    // from the 0xFF fill.
    images->EepromImage[0] = 0x42; // or no data at all: the range is the same
    auto& eeprom = DeviceMemory().Eeprom;
    std::fill(eeprom.begin(), eeprom.end(), 0x00);

    EXPECT_EQ(Run(WriteEeprom), 1);

    EXPECT_EQ(eeprom[0], 0x42);
    EXPECT_TRUE(std::all_of(eeprom.begin() + 1, eeprom.begin() + 16, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(eeprom[16], 0x00);
}

// A maximum of 2148 is treated as 2047, giving 128 blocks and a last label of 2032 / 2047 =
// 99.27%. A maximum of -3 is treated as 0, giving one block and a full bar.
TEST_F(EepromJobsTest, MaxAddressOutsideTheImageIsHeldToIt)
{
    // Not what a load leaves, but the jobs never reach outside the two images.
    const struct {
        int MaxAddress;
        std::size_t Blocks;
        const char* LastLabel;
    } cases[] = {{kClassicPart.EepromSize + 100, 128, " 99.27%"}, {-3, 1, "100.00%"}};
    for (const auto& c : cases) {
        for (Job jobToRun : {WriteEeprom, VerifyEeprom}) {
            SCOPED_TRACE(std::to_string(c.MaxAddress) + (jobToRun == WriteEeprom ? " write" : " verify"));
            // All four runs share one window. Labels are gathered from Events, so without clearing
            // them the label count would include earlier runs.
            window.Events.clear();
            window.Boxes.clear();
            images->EepromMaxAddress = c.MaxAddress;
            DeviceHoldsImage();

            EXPECT_EQ(Run(jobToRun), 1);

            auto labels = window.Labels();
            ASSERT_EQ(labels.size(), c.Blocks + 1);
            EXPECT_EQ(labels[c.Blocks - 1], c.LastLabel);
            EXPECT_EQ(window.BoxTexts(), std::vector<std::string>{"OK"});
        }
    }
}

struct BoundaryCase {
    const char* Name;
    int ChangedAddress;
    const char* Box;
};

class VerifyEepromBoundaryTest : public EepromJobsTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(VerifyEepromBoundaryTest, ComparesUpToAndIncludingTheMaxAddress)
{
    LoadEeprom(20);
    DeviceHoldsImage();
    // Flipping a bit changes the byte whatever it held, so there is exactly one difference: 61
    // becomes 189 at address 20, and 255 becomes 127 at address 21.
    DeviceMemory().Eeprom[GetParam().ChangedAddress] ^= 0x80;

    Run(VerifyEeprom);

    ASSERT_EQ(window.BoxTexts(), std::vector<std::string>{GetParam().Box});
    bool ok = std::string(GetParam().Box) == "OK";
    EXPECT_EQ(window.Boxes[0].Flags, ok ? MB_ICONINFORMATION : MB_ICONWARNING);
    // A mismatch text goes to the log as it stands in the box, while success is logged with the
    // job's name in front.
    EXPECT_EQ(window.LogText, ok ? std::string("VerifyEeprom OK\r\n") : GetParam().Box + std::string("\r\n"));
    // The whole last block was read back, compared or not.
    EXPECT_EQ(images->EepromReadBackImage[GetParam().ChangedAddress], DeviceMemory().Eeprom[GetParam().ChangedAddress]);
}

// With a maximum of 20, address 20 is the last one compared. Addresses 21 and 31 are in the same
// block, so they are read but their differences are not counted.
INSTANTIATE_TEST_SUITE_P(Cases, VerifyEepromBoundaryTest,
                         ::testing::Values(BoundaryCase{"First", 0, "Ошибка. Число расхождений=1"},
                                           BoundaryCase{"AtMax", 20, "Ошибка. Число расхождений=1"},
                                           BoundaryCase{"AboveMax", 21, "OK"},
                                           BoundaryCase{"EndOfLastBlock", 31, "OK"}),
                         [](const auto& tested) { return std::string(tested.param.Name); });

TEST_F(EepromJobsTest, ReadEepromToFileWorksWithNoFileLoaded)
{
    auto& eeprom = DeviceMemory().Eeprom;
    // Fills the whole EEPROM with a falling pattern that wraps: address 255 holds 0 and address
    // 256 holds 255 again.
    for (int i = 0; i < kClassicPart.EepromSize; ++i)
        eeprom[i] = std::uint8_t(255 - i);
    const std::string path = dir.File("read_eep.hex");
    window.DialogPaths.push_back(path);

    EXPECT_EQ(Run(ReadEepromToFile), 1);

    ASSERT_EQ(window.Dialogs.size(), 1u);
    const FileDialogRequest& dialog = window.Dialogs[0];
    EXPECT_TRUE(dialog.Save);
    EXPECT_EQ(dialog.Title, "Запись ПЗУ в файл");
    EXPECT_EQ(dialog.InitialPath, "");
    EXPECT_EQ(dialog.DefaultExtension, "hex");
    EXPECT_EQ(dialog.Filter, kHexFileFilter);
    EXPECT_EQ(dialog.Flags, OFN_EXPLORER | OFN_OVERWRITEPROMPT);
    EXPECT_EQ(images->EepromFileName, path);

    auto positions = window.Positions();
    ASSERT_EQ(positions.size(), 128u);
    // Progress here is scaled to the size of 2048, not to a loaded maximum: 16 * 248 / 2048 =
    // 1.94, cut to 1. The last block gives 2032 / 2048, which is 99.22% rather than the 99.27% of
    // a verify.
    EXPECT_EQ(positions[1], 1);
    EXPECT_EQ(positions.back(), 246);
    EXPECT_EQ(window.Labels()[127], " 99.22%");
    EXPECT_EQ(window.Texts[IDC_PERCENT], "100.0%");
    EXPECT_TRUE(window.Boxes.empty());
    EXPECT_TRUE(window.LogText.empty());

    std::uint8_t loaded[kClassicPart.EepromSize];
    int byteCount = 0;
    // Parsing the saved file again checks its contents without fixing the layout of its records.
    ASSERT_EQ(LoadBack(path, loaded, kClassicPart.EepromSize, byteCount), 1);
    EXPECT_EQ(byteCount, kClassicPart.EepromSize);
    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), loaded));
}

TEST_F(EepromJobsTest, ReadEepromToFileRemembersThePathEvenWhenItCannotBeOpened)
{
    images->EepromFileName = dir.File("before_eep.hex");
    const std::string path = dir.File("missing/read_eep.hex");
    // One path is queued for two dialogs, so the second one counts as cancelled.
    window.DialogPaths.push_back(path);

    EXPECT_EQ(Run(ReadEepromToFile), 0);

    EXPECT_EQ(window.Dialogs.at(0).InitialPath, dir.File("before_eep.hex"));
    EXPECT_EQ(images->EepromFileName, path);
    const std::string reason = "Reason: No such file or directory";
    // The box separates its two lines with a bare newline, the log with a carriage return and
    // newline.
    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{"Error open " + path + "\n" + reason, MB_ICONWARNING}}));
    EXPECT_EQ(window.LogText, "Error open " + path + "\r\n" + reason + "\r\n");
    // The dialog came again at the path that failed; cancelled, the job ends.
    ASSERT_EQ(window.Dialogs.size(), 2u);
    EXPECT_EQ(window.Dialogs[1].InitialPath, path);
}

TEST_F(EepromJobsTest, ReadEepromToFileSavesElsewhereWithoutReadingAgain)
{
    const std::string failing = dir.File("missing/read_eep.hex");
    const std::string other = dir.File("read_eep.hex");
    window.DialogPaths.push_back(failing);
    window.DialogPaths.push_back(other);
    // A marker byte shows that the data read before the failed save is what reaches the second
    // file.
    DeviceMemory().Eeprom[5] = 0x42;

    EXPECT_EQ(Run(ReadEepromToFile), 1);

    EXPECT_EQ(images->EepromFileName, other);
    // The 128 blocks were read once: nothing was read again for the second try.
    EXPECT_EQ(window.Pumps, 128);
    EXPECT_EQ(window.Dialogs.size(), 2u);
    std::uint8_t loaded[2048];
    int byteCount = 0;
    ASSERT_EQ(LoadBack(other, loaded, kClassicPart.EepromSize, byteCount), 1);
    EXPECT_EQ(loaded[5], 0x42);
}

TEST_F(EepromJobsTest, ReadEepromToFileCancelledKeepsTheName)
{
    // No path is queued, so the dialog is cancelled. The name must survive, as it is the next
    // dialog's initial path.
    images->EepromFileName = dir.File("before_eep.hex");

    EXPECT_EQ(Run(ReadEepromToFile), 0);

    EXPECT_EQ(window.Dialogs.size(), 1u);
    EXPECT_EQ(images->EepromFileName, dir.File("before_eep.hex"));
    EXPECT_TRUE(window.Boxes.empty());
    EXPECT_TRUE(window.LogText.empty());
}

TEST_F(EepromJobsTest, ReadEepFailureAtBlockFiveNeverOpensTheDialog)
{
    images->EepromFileName = dir.File("before_eep.hex");
    // The fault starts in the pump after the fifth block, so blocks 0 to 4 succeed and block 5
    // gets no answer. Reading comes before the dialog, so the user is not asked for a file that
    // could not be filled.
    AfterUnits(5, [this] { Faults().Silent = true; });

    EXPECT_EQ(Run(ReadEepromToFile), 0);

    EXPECT_TRUE(window.Dialogs.empty());
    EXPECT_EQ(window.Boxes, (std::vector<ShownBox>{{"Error RS at ReadEep Read Data", MB_ICONWARNING}}));
    EXPECT_EQ(window.LogText, "Error RS at ReadEep Read Data\r\n");
    EXPECT_EQ(window.Positions().size(), 5u);
    EXPECT_EQ(window.Texts[IDC_PERCENT], "  3.12%"); // block 4, address 64
    EXPECT_EQ(images->EepromFileName, dir.File("before_eep.hex"));
}

} // namespace
} // namespace tavlik::test
