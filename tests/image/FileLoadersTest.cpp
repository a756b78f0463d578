/*
 * Drives the program and EEPROM file loaders as clicks in the window would, with scratch files and
 * a recording window in place of the dialogs, boxes and log. A path queued in DialogPaths is what
 * the next file dialog returns, and an empty queue acts as a cancel. The first test walks one set
 * of images through a table of loads, so each step starts from what the earlier ones left. The
 * others check the limits of a named part and files that are really pipes. Results are compared
 * with the return value, the recorded window calls and the image contents.
 */
#include "HexTestSupport.h"

#include "image/FileLoaders.h"
#include "image/IntelHex.h"
#include "ui/ControlIds.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavlik::test {
namespace {

enum class Side { Program, Eeprom };

// One click on a "..." button and what the window and the images show afterwards.
// "@" in a text stands for the scratch directory.
struct LoadStep {
    const char* What;
    Side Loader;
    std::string Chosen; // file the dialog returns; empty cancels
    int Returns;
    // The path of the same side's previous load, even if that load failed; empty before the first
    // one.
    std::string InitialPath; // what the dialog opened with
    // Every recorded window call in order, as kind, control number where there is one, and value;
    // "enable:1007:0" means control 1007 was disabled.
    std::vector<std::string> Events;
    // One entry per message box, in order, because the "box:" events carry only the text.
    std::vector<unsigned> BoxFlags;
    // The loader's side afterwards.
    std::string PathMember;
    // A failed load sets this and MaxAddress to 0, whatever it has already put into the image; a
    // cancel leaves both alone.
    int NumBytes;
    int MaxAddress;
    // A key into the fixture's expected map. After a failure it can name new content, since bytes
    // read before the error stay in the image.
    std::string Image; // name of the expected image content
};

class FileLoaders : public testing::Test {
protected:
    FileLoaders()
    {
        // The two fills differ from each other and from the erased value FF h, so an untouched
        // image, a cleared one and a write to the wrong side can be told apart.
        std::memset(images->FlashImage, 0x11, sizeof images->FlashImage);
        std::memset(images->EepromImage, 0x22, sizeof images->EepromImage);
        expected["flash at start"] = std::vector<std::uint8_t>(images->FlashImage, images->FlashImage + kClassicPart.FlashSize);
        expected["eeprom at start"] = std::vector<std::uint8_t>(images->EepromImage, images->EepromImage + kClassicPart.EepromSize);

        // Three bytes at 0x10.
        Write("small.hex", Rec("03001000A1B2C3") + "\n:00000001FF\n");
        // A load replaces the whole image: everything the file does not mention has to become FF
        // h, with nothing left of the 11 h fill. The highest address is 12 h, hence the 18 in the
        // messages.
        auto& small = expected["small"] = std::vector<std::uint8_t>(kClassicPart.FlashSize, 0xFF);
        small[0x10] = 0xA1, small[0x11] = 0xB2, small[0x12] = 0xC3;
        // Its data reaches the image, but the end record is missing.
        Write("noend.hex", Rec("0100200055") + "\n");
        auto& noEnd = expected["noend"] = std::vector<std::uint8_t>(kClassicPart.FlashSize, 0xFF);
        noEnd[0x20] = 0x55;
        // A 64 KB and a 2 KB read-back file.
        const std::vector<std::uint8_t> flash = VariedBytesWithErased(kClassicPart.FlashSize);
        Write("flash-readback.hex", WriteHexText(flash.data(), kClassicPart.FlashSize));
        expected["flash readback"] = flash;
        // What the EEPROM image holds after it is given the program file: the loader stores the
        // first 2 KB and stops at the record that goes beyond them.
        expected["flash readback, first 2 KB"] = std::vector<std::uint8_t>(flash.begin(), flash.begin() + kClassicPart.EepromSize);
        std::vector<std::uint8_t> eeprom = VariedBytesWithErased(kClassicPart.EepromSize);
        // If this equalled the start of the flash pattern, the step that loads it could pass
        // without storing a byte, because the step before leaves those 2 KB in the EEPROM image.
        std::reverse(eeprom.begin(), eeprom.end());
        Write("eeprom-readback.hex", WriteHexText(eeprom.data(), kClassicPart.EepromSize));
        expected["eeprom readback"] = eeprom;
    }

    void Write(const std::string& name, const std::string& text) { WriteWholeFile(dir.File(name), text); }

    std::string Expand(std::string text) const
    {
        // File("") gives the directory with its separator, so "@small.hex" becomes the same text
        // as dir.File("small.hex"), the path the dialog returns.
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
            text.replace(at, 1, dir.File(""));
        return text;
    }

    TempDir dir;
    // Shared by all steps of one test; the test framework builds a new fixture for each test, so
    // nothing carries over between tests.
    std::unique_ptr<MemoryImages> images = std::make_unique<MemoryImages>();
    RecordingWindow ui;
    std::map<std::string, std::vector<std::uint8_t>> expected;
};

// These strings have to stay above kSteps: objects in one source file are initialized in order of
// definition, and the table copies them.
const std::string kProgramTitle = "dialog:Открыть файл программы";
const std::string kEepromTitle = "dialog:Открыть файл ПЗУ";

const LoadStep kSteps[] = {
    {"first program load", Side::Program, "small.hex", 1, "",
     {kProgramTitle, "text:1000:@small.hex", "box:Max Real Data Address = 18 (12 h)",
      "log:Max Real Data Address = 18 (12 h)\r\n", "box:Data file read success\nNumBytes=3",
      "log:Data file read success\nNumBytes=3\r\n", "enable:1007:1", "enable:1008:1"},
     {MB_ICONINFORMATION, MB_OK}, "@small.hex", 3, 18, "small"},
    {"cancel keeps the load", Side::Program, "", 0, "@small.hex", {kProgramTitle}, {}, "@small.hex", 3, 18, "small"},
    {"file that does not open", Side::Program, "missing.hex", 0, "@small.hex",
     {kProgramTitle, "box:Error open @missing.hex\nSystem: No such file or directory (errno 2)", "log:Error open @missing.hex\nSystem: No such file or directory (errno 2)\r\n", "enable:1007:0",
      "enable:1008:0"},
     {MB_OK}, "@missing.hex", 0, 0, "small"},
    {"next dialog starts at the failed path", Side::Program, "small.hex", 1, "@missing.hex",
     {kProgramTitle, "text:1000:@small.hex", "box:Max Real Data Address = 18 (12 h)",
      "log:Max Real Data Address = 18 (12 h)\r\n", "box:Data file read success\nNumBytes=3",
      "log:Data file read success\nNumBytes=3\r\n", "enable:1007:1", "enable:1008:1"},
     {MB_ICONINFORMATION, MB_OK}, "@small.hex", 3, 18, "small"},
    {"file without end record", Side::Program, "noend.hex", 0, "@small.hex",
     {kProgramTitle, "text:1000:@noend.hex", "box:ReadHex:Error record string read",
      "log:ReadHex:Error record string read\r\n",
      "log:Line 2: the file ends before its end record :00000001FF\r\n", "box:Error read hex file",
      "log:Error read hex file\r\n",
      "enable:1007:0", "enable:1008:0"},
     {MB_OK, MB_OK}, "@noend.hex", 0, 0, "noend"},
    {"program read-back file as EEPROM", Side::Eeprom, "flash-readback.hex", 0, "",
     {kEepromTitle, "text:1003:@flash-readback.hex", "box:ReadHex:Error max num data",
      "log:ReadHex:Error max num data\r\n", "log:Line 130: \":10080000f4c792be758c61199a7e356649a05b5318\"\r\n",
      "box:Error read hex file", "log:Error read hex file\r\n",
      "enable:1009:0", "enable:1010:0"},
     {MB_OK, MB_OK}, "@flash-readback.hex", 0, 0, "flash readback, first 2 KB"},
    {"EEPROM read-back file", Side::Eeprom, "eeprom-readback.hex", 1, "@flash-readback.hex",
     {kEepromTitle, "text:1003:@eeprom-readback.hex", "box:Max Real Data Address = 2047 (7ff h)",
      "log:Max Real Data Address = 2047 (7ff h)\r\n", "box:EEPROM file read success\nNumBytes=2048",
      "log:EEPROM file read success\nNumBytes=2048\r\n", "enable:1009:1", "enable:1010:1"},
     {MB_ICONINFORMATION, MB_OK}, "@eeprom-readback.hex", 2048, 2047, "eeprom readback"},
    {"program read-back file as program", Side::Program, "flash-readback.hex", 1, "@noend.hex",
     {kProgramTitle, "text:1000:@flash-readback.hex", "box:Max Real Data Address = 65535 (ffff h)",
      "log:Max Real Data Address = 65535 (ffff h)\r\n", "box:Data file read success\nNumBytes=65536",
      "log:Data file read success\nNumBytes=65536\r\n",
      // The loader's own line: what the jobs never write is said.
      "log:2048 bytes of the file lie in the boot section (f800-ffff h) and are not written\r\n", "enable:1007:1",
      "enable:1008:1"},
     {MB_ICONINFORMATION, MB_OK}, "@flash-readback.hex", 65536, 65535, "flash readback"},
    {"EEPROM file that does not open", Side::Eeprom, "gone/eeprom.hex", 0, "@eeprom-readback.hex",
     {kEepromTitle, "box:Error open @gone/eeprom.hex\nSystem: No such file or directory (errno 2)", "log:Error open @gone/eeprom.hex\nSystem: No such file or directory (errno 2)\r\n", "enable:1009:0",
      "enable:1010:0"},
     {MB_OK}, "@gone/eeprom.hex", 0, 0, "eeprom readback"},
};

TEST_F(FileLoaders, FollowTheirStateTable)
{
    // What the images and the other side should hold, step by step.
    std::string imageOf[2] = {"flash at start", "eeprom at start"};
    for (const LoadStep& step : kSteps) {
        SCOPED_TRACE(step.What);
        const bool program = step.Loader == Side::Program;
        // Only these two lists start empty in each step. Dialogs and LogText keep growing, so
        // their state before the call is noted below.
        ui.Events.clear();
        ui.Boxes.clear();
        // A cancel queues nothing. Each queued path has to be used up by its own step, or it would
        // answer the dialog of a later one.
        if (!step.Chosen.empty())
            ui.DialogPaths.push_back(dir.File(step.Chosen));
        const std::size_t dialogsBefore = ui.Dialogs.size();
        const std::string logBefore = ui.LogText;

        const int result = program ? LoadProgramFile(*images, ui) : LoadEepromFile(*images, ui);

        EXPECT_EQ(result, step.Returns);
        // Fatal, because back() on an empty list is undefined and the checks below would look at
        // the wrong request.
        ASSERT_EQ(ui.Dialogs.size(), dialogsBefore + 1);
        const FileDialogRequest& request = ui.Dialogs.back();
        EXPECT_FALSE(request.Save);
        EXPECT_EQ(request.Title, program ? "Открыть файл программы" : "Открыть файл ПЗУ");
        EXPECT_EQ(request.DefaultExtension, "hex");
        EXPECT_EQ(request.Filter, "hex файлы (*.hex)|*.hex|Все файлы (*.*)|*.*||");
        EXPECT_EQ(request.Flags, 0x80002u);
        // After the failed load of missing.hex the next program dialog has to open with that path,
        // not with the last file that loaded.
        EXPECT_EQ(request.InitialPath, Expand(step.InitialPath));

        std::vector<std::string> events;
        std::string log;
        for (const std::string& event : step.Events) {
            events.push_back(Expand(event));
            // rfind with position 0 tests only for a prefix. Dropping its 4 characters leaves the
            // logged text with its own line ends, so the log is checked against the same table
            // entries as the events.
            if (event.rfind("log:", 0) == 0)
                log += Expand(event.substr(4));
        }
        EXPECT_EQ(ui.Events, events);
        std::vector<unsigned> flags;
        for (const ShownBox& box : ui.Boxes)
            flags.push_back(box.Flags);
        EXPECT_EQ(flags, step.BoxFlags);
        EXPECT_EQ(ui.LogText, logBefore + log);

        // Only the side just loaded gets a new expectation, yet both images are compared below, so
        // a loader that writes into the other side's image fails here.
        imageOf[program ? 0 : 1] = step.Image;
        EXPECT_EQ(program ? images->ProgramFileName : images->EepromFileName, Expand(step.PathMember));
        EXPECT_EQ(program ? images->ProgramNumBytes : images->EepromNumBytes, step.NumBytes);
        EXPECT_EQ(program ? images->ProgramMaxAddress : images->EepromMaxAddress, step.MaxAddress);
        // at() throws on a misspelled name. With [] the map would supply an empty vector, and
        // std::equal over an empty range is true, so the comparison would pass unnoticed.
        const std::vector<std::uint8_t>& flash = expected.at(imageOf[0]);
        const std::vector<std::uint8_t>& eeprom = expected.at(imageOf[1]);
        // Covers the classic part's 64 KB only; the rest of the flash image is checked in
        // FollowTheNamedPart.
        EXPECT_TRUE(std::equal(flash.begin(), flash.end(), images->FlashImage)) << "flash image: " << imageOf[0];
        EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), images->EepromImage)) << "EEPROM image: " << imageOf[1];
    }
    // The two sides kept apart: the program side ended as its last load left it.
    EXPECT_EQ(images->ProgramNumBytes, 65536);
    EXPECT_EQ(ui.Enabled.at(IDC_WRITE_PROGRAM), true);
    EXPECT_EQ(ui.Enabled.at(IDC_WRITE_EEPROM), false);
    EXPECT_EQ(ui.Texts.at(IDC_PROGRAM_PATH), dir.File("flash-readback.hex"));
    // The last EEPROM load did not open its file, so the edit box still shows the one before,
    // although EepromFileName already holds the failed path.
    EXPECT_EQ(ui.Texts.at(IDC_EEPROM_PATH), dir.File("eeprom-readback.hex"));
    EXPECT_EQ(ui.Texts.size(), 2u) << "only the two edit boxes are written";
}

// For a named part the program loads up to its application area, with linear address
// records too; a byte more, or a file beyond the part's memory, is refused with one
// text. Without one, the classic part's
// rules hold, the 64 KB and their texts included.
TEST_F(FileLoaders, FollowTheNamedPart)
{
    // 260096, or 3f800 h: the first address of the boot section and therefore also the size of the
    // area a program may fill.
    const int megaArea = kATmega2560.BootStart;
    const std::vector<std::uint8_t> data = VariedBytes(std::size_t(megaArea) + 1);
    Write("mega.hex", WriteHexText(data.data(), megaArea, HexAddressRecords::Linear));
    // Segment records, because the classic rules accept them: without a named part this file has
    // to fail on its size, whereas mega.hex already fails on its linear record type.
    std::string oneMore = WriteHexText(data.data(), megaArea, HexAddressRecords::Segment);
    // Slips one byte in before the start address record, while the last segment base, 30000 h, is
    // still in force: 30000 h + f800 h = 3f800 h, the first byte past the area. If the searched
    // record were absent, insert would throw.
    oneMore.insert(oneMore.find(":0400000300000000F9"), Rec("01F8000077") + "\n");
    Write("mega-and-one.hex", oneMore);
    // One byte at 400 h = 1024, the first address past the ATmega328P's 1 KB of EEPROM but well
    // inside the classic part's 2 KB.
    Write("eeprom-1k-and-one.hex", Rec("0104000011") + "\n:00000001FF\n");
    const std::string tooLarge =
        "Program too large for the ATmega2560: data up to 260096 (3f800 h), application area 0-260095 (0-3f7ff h)";
    // With a part named, the whole file is read and its highest address shown before the size is
    // judged, so those refusals have the "Max Real Data Address" box first. Without one, the
    // reader itself stops at the 64 KB limit and that box never appears.
    const struct {
        const char* What;
        const Part* Named;
        Side Loader;
        const char* File;
        int Returns;
        std::vector<std::string> Boxes;
    } cases[] = {
        {"the Mega's whole application area", &kATmega2560, Side::Program, "mega.hex", 1,
         {"Max Real Data Address = 260095 (3f7ff h)", "Data file read success\nNumBytes=260096"}},
        {"a byte more", &kATmega2560, Side::Program, "mega-and-one.hex", 0,
         {"Max Real Data Address = 260096 (3f800 h)", tooLarge}},
        {"linear records, no part named", nullptr, Side::Program, "mega.hex", 0,
         {"ReadHex:Error record type", "Error read hex file"}},
        {"beyond 64 KB, no part named", nullptr, Side::Program, "mega-and-one.hex", 0,
         {"ReadHex:Error max num data", "Error read hex file"}},
        {"past the ATmega328P's flash", &kATmega328P, Side::Program, "mega-and-one.hex", 0,
         {"Max Real Data Address = 260096 (3f800 h)",
          "Program too large for the ATmega328P: data up to 260096 (3f800 h), application area 0-30719 (0-77ff h)"}},
        {"past the ATmega328P's EEPROM", &kATmega328P, Side::Eeprom, "eeprom-1k-and-one.hex", 0,
         {"Max Real Data Address = 1024 (400 h)",
          "EEPROM file too large for the ATmega328P: data up to 1024 (400 h), EEPROM 0-1023 (0-3ff h)"}},
        {"the classic part's EEPROM", nullptr, Side::Eeprom, "eeprom-1k-and-one.hex", 1,
         {"Max Real Data Address = 1024 (400 h)", "EEPROM file read success\nNumBytes=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Selects the rules for the next load; null means the classic part. The images and counts
        // are not reset between cases.
        images->NamedPart = c.Named;
        ui.Boxes.clear();
        ui.DialogPaths.push_back(dir.File(c.File));
        const bool program = c.Loader == Side::Program;
        EXPECT_EQ(program ? LoadProgramFile(*images, ui) : LoadEepromFile(*images, ui), c.Returns);
        EXPECT_EQ(ui.BoxTexts(), c.Boxes);
        // The write button follows the result of each load, so a refused file cannot be written
        // even though an earlier one was accepted.
        EXPECT_EQ(ui.Enabled.at(program ? IDC_WRITE_PROGRAM : IDC_WRITE_EEPROM), c.Returns == 1);
        if (c.Returns == 0)
            EXPECT_EQ(program ? images->ProgramNumBytes : images->EepromNumBytes, 0);
    }
    // A load for the classic part after one for the Mega leaves nothing of it beyond
    // the 64 KB, nor any page of it counted as the file's.
    images->NamedPart = &kATmega2560;
    // Fills the image far beyond 64 KB, so that the small load after it has something to clear
    // there.
    ui.DialogPaths.push_back(dir.File("mega.hex"));
    ASSERT_EQ(LoadProgramFile(*images, ui), 1);
    images->NamedPart = nullptr;
    ui.DialogPaths.push_back(dir.File("small.hex"));
    ASSERT_EQ(LoadProgramFile(*images, ui), 1);
    // Starts right after the file's last byte at 12 h and runs to the end of the buffer, not of
    // the classic part: a load that cleared only its own 64 KB would leave the Mega's data above
    // them.
    EXPECT_TRUE(std::all_of(images->FlashImage + 0x13, images->FlashImage + kFlashCapacity,
                            [](std::uint8_t byte) { return byte == 0xFF; }));
    // The three bytes from 10 h to 12 h share one page, so exactly one entry may be above zero;
    // any further one would be left from the Mega file.
    EXPECT_EQ(std::count_if(std::begin(images->ProgramFilePages), std::end(images->ProgramFilePages),
                            [](int bytes) { return bytes > 0; }),
              1);
}

// A named pipe that nobody writes to must not hold the window or the command line
// forever; a pipe with a writer (a shell's <(...)) is read as the writer sends it.
TEST_F(FileLoaders, ReadPipesWithoutWaitingForAWriterThatNeverComes)
{
    const std::string fifo = dir.File("nobody-writes.hex");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ui.DialogPaths.push_back(fifo);
    // Runs on a second thread because a plain open of a pipe for reading blocks until a writer
    // appears, which would hang the test itself. Until get() returns, images and ui belong to that
    // thread.
    auto load = std::async(std::launch::async, [&] { return LoadProgramFile(*images, ui); });
    if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Not fatal, so that the next line can still release the loader. Leaving the test here
        // would hang, since the future's destructor waits for the task to end.
        ADD_FAILURE() << "the load waits for a writer";
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); // lets the open go on
    }
    EXPECT_EQ(load.get(), 0);
    // The pipe does open; it is the missing content that fails, hence the read error and not
    // "Error open".
    EXPECT_NE(ui.LogText.find("Error read hex file"), std::string::npos) << ui.LogText;

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        // Gives the loader time to meet a pipe that is still empty but has a writer; it has to
        // wait for the data then and not take the silence for the end of the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string text = Rec("03001000A1B2C3") + "\n:00000001FF\n";
        // The text is far smaller than a pipe's buffer, so one write takes it whole. Closing this
        // end afterwards is what gives the reader its end of file.
        EXPECT_EQ(::write(ends[1], text.data(), text.size()), ssize_t(text.size()));
        ::close(ends[1]);
    });
    // Names the read end through its descriptor, as a shell does for <(...), so ends[0] has to
    // stay open until the load has returned.
    ui.DialogPaths.push_back("/dev/fd/" + std::to_string(ends[0]));
    // Not an ASSERT: leaving before join() would destroy a running std::thread, and that
    // terminates the program.
    EXPECT_EQ(LoadProgramFile(*images, ui), 1) << ui.LogText;
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(images->ProgramNumBytes, 3);
    EXPECT_EQ(images->FlashImage[0x12], 0xC3);
}

} // namespace
} // namespace tavlik::test
