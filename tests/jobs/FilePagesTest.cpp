// The program jobs over only the pages that the program file holds data in: which
// pages reach the device for each layout of the file, progress over those pages, and
// the default of all 248.

#include "JobFixture.h"

#include "image/FileLoaders.h"

namespace tavlik::test {
namespace {

// The page numbers that followed 'P' and 'M' in what the device received. A page
// write is 'W', 256 data bytes and a checksum, then 'P' and the page.
struct PageCommands {
    std::vector<int> Written;
    std::vector<int> Read;
};

PageCommands PagesOnTheWire(const std::vector<std::uint8_t>& received)
{
    PageCommands pages;
    for (std::size_t at = 0; at < received.size();) {
        switch (received[at]) {
        case 'W': at += 1 + 256 + 1; break;
        case 'P': pages.Written.push_back(received.at(at + 1)); at += 2; break;
        case 'M': pages.Read.push_back(received.at(at + 1)); at += 2; break;
        default: ADD_FAILURE() << "unexpected byte " << int(received[at]) << " at " << at; return pages;
        }
    }
    return pages;
}

class FilePagesTest : public JobTest {
protected:
    // Loads text as the program file through the window's loader.
    void LoadProgram(const std::string& text)
    {
        const std::string path = dir.File("program.hex");
        WriteWholeFile(path, text);
        window.DialogPaths.push_back(path);
        ASSERT_EQ(LoadProgramFile(*images, window), 1) << window.LogText;
        ForgetWindow();
    }
    // What the window recorded so far, so that the next job's record stands alone.
    void ForgetWindow()
    {
        window.Events.clear();
        window.Boxes.clear();
        window.LogText.clear();
    }
    // What the device receives while call runs.
    PageCommands PagesDuring(const std::function<void()>& call)
    {
        const std::size_t before = Received().size();
        call();
        return PagesOnTheWire({Received().begin() + std::ptrdiff_t(before), Received().end()});
    }
};

TEST_F(FilePagesTest, EachFileLayoutCoversItsPages)
{
    const struct {
        const char* Name;
        std::string File;
        std::vector<int> Pages;
    } layouts[] = {
        {"one page", ":0400100001020304E2\n:00000001FF\n", {0}},
        {"two distant pages", ":02010000AABB98\n:02C80000CCDD8D\n:00000001FF\n", {1, 200}},
        // Sixteen bytes from 0x02F8: eight in page 2, eight in page 3.
        {"a record across a page boundary",
         ":1002F800000102030405060708090A0B0C0D0E0F7E\n:00000001FF\n", {2, 3}},
        // The record fills page 4 up to its last byte and stops there.
        {"a file that ends on a boundary", ":0404FC001122334452\n:00000001FF\n", {4}},
        {"a file with no data", ":00000001FF\n", {}},
        // The boot section is never written by the program jobs.
        {"data in the boot section too", ":01F7FF0042C7\n:01F8000042C5\n:00000001FF\n", {247}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.Name);
        LoadProgram(layout.File);
        job.Input.FilePagesOnly = true;
        const PageCommands written = PagesDuring([&] { EXPECT_EQ(Run(WriteProgram), 1) << window.LogText; });
        const PageCommands read = PagesDuring([&] { EXPECT_EQ(Run(VerifyProgram), 1) << window.LogText; });
        EXPECT_EQ(written.Written, layout.Pages);
        EXPECT_TRUE(written.Read.empty());
        EXPECT_EQ(read.Read, layout.Pages);
        EXPECT_TRUE(read.Written.empty());
        // However few the pages, the bar is full once they are done.
        if (!layout.Pages.empty()) {
            EXPECT_EQ(window.Positions().back(), kProgressRange);
        }
    }
}

TEST_F(FilePagesTest, OnlyTheFilesPagesChangeAndTheLogSaysHowMany)
{
    auto& flash = DeviceMemory().Flash;
    std::fill(flash.begin(), flash.end(), 0x5A);
    LoadProgram(":02010000AABB98\n:02C80000CCDD8D\n:00000001FF\n");
    job.Input.FilePagesOnly = true;
    ASSERT_EQ(Run(WriteProgram), 1);

    EXPECT_EQ(flash[0x100], 0xAA);
    EXPECT_EQ(flash[0x1FF], 0xFF); // the rest of a covered page as the file leaves it
    EXPECT_EQ(flash[0xC800], 0xCC);
    EXPECT_EQ(flash[0x0000], 0x5A); // a page left out keeps what it held
    EXPECT_EQ(flash[0xC700], 0x5A);
    EXPECT_EQ(window.LogText, "File pages only: 2 of 248 pages\r\nWriteProgramOK\r\n");
    // The progress counts the pages done: half the bar after the first of two, all of
    // it after the second.
    EXPECT_EQ(window.Positions(), (std::vector<int>{124, 248}));
    EXPECT_EQ(window.Labels(), (std::vector<std::string>{" 50.00%", "100.00%", "100.0%"}));

    // Verify compares those pages only: the old bytes elsewhere are no mismatch.
    ForgetWindow();
    EXPECT_EQ(Run(VerifyProgram), 1);
    EXPECT_EQ(window.LogText, "File pages only: 2 of 248 pages\r\nVerifyProgram OK\r\n");
    flash[0xC801] = 0x00;
    ForgetWindow();
    EXPECT_EQ(Run(VerifyProgram), 0);
    EXPECT_EQ(window.LogText, "File pages only: 2 of 248 pages\r\nОшибка. Число расхождений=1\r\n");
}

TEST_F(FilePagesTest, WithoutTheOptionAll248PagesAsBefore)
{
    LoadProgram(":0400100001020304E2\n:00000001FF\n");
    const PageCommands pages = PagesDuring([&] { ASSERT_EQ(Run(WriteProgram), 1); });
    EXPECT_EQ(pages.Written.size(), 248u);
    EXPECT_EQ(pages.Written.back(), 247);
    EXPECT_EQ(window.LogText, "WriteProgramOK\r\n");
}

TEST_F(FilePagesTest, AFailedLoadLeavesNoPages)
{
    LoadProgram(":0400100001020304E2\n:00000001FF\n");
    const std::string path = dir.File("broken.hex");
    WriteWholeFile(path, ":0400100001020304E3\n");
    window.DialogPaths.push_back(path);
    EXPECT_EQ(LoadProgramFile(*images, window), 0);
    EXPECT_TRUE(std::none_of(std::begin(images->ProgramFilePages), std::end(images->ProgramFilePages),
                             [](int bytes) { return bytes != 0; }));
}

} // namespace
} // namespace tavlik::test
