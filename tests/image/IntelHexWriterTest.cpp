/*
 * Checks the text WriteHex produces, record by record and by reading it back, and then how
 * SaveHexFile puts such a text on disk. The failures are real ones, brought about through the
 * system: a full device, a missing folder, a pipe, a file size limit and a tiny file system.
 * FileSizeLimit and SmallTmpfs change the state of the process or the system and undo it in their
 * destructors, so their scope decides which calls are affected. The tests rely on Linux features
 * such as /dev/full and tmpfs.
 */
#include "HexTestSupport.h"

#include "image/IntelHex.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavlik::test {
namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line feed and yields no empty entry after a final one. A missing last line
    // feed would therefore go unnoticed here, and the first test looks for it in the text itself.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Adds up the byte pairs after the colon, checksum included, and keeps the low byte, which is 0
// for a correct record: ":00000001FF" gives 01 + FF = 100 in hex, so 0. The record must consist of
// hex digits after its colon, since std::stoul throws on a pair it cannot convert.
unsigned RecordSum(const std::string& record)
{
    unsigned sum = 0;
    for (std::size_t i = 1; i + 1 < record.size(); i += 2)
        sum += static_cast<unsigned>(std::stoul(record.substr(i, 2), nullptr, 16));
    return sum & 0xFF;
}

TEST(WriteHex, ErasedTwoKilobytes)
{
    const std::vector<std::uint8_t> image(2048, 0xFF);
    const std::string text = WriteHexText(image.data(), 2048);
    const std::vector<std::string> lines = Lines(text);

    // 2048 bytes make 128 data records of 16, with one base record before them and a start and an
    // end record after them.
    ASSERT_EQ(lines.size(), 131u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 131);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines[0], ":020000020000FC");
    // The sixteen FF bytes add up to FF0, and with the count 10 the sum is 1000 in hex, so the
    // checksum is 00. In the last data record the address adds 07 + F0, the low byte becomes F7,
    // and the checksum is 09.
    EXPECT_EQ(lines[1], ":10000000ffffffffffffffffffffffffffffffff00");
    EXPECT_EQ(lines[128], ":1007f000ffffffffffffffffffffffffffffffff09");
    EXPECT_EQ(lines[129], ":0400000300000000F9");
    EXPECT_EQ(lines[130], ":00000001FF");
    for (int record = 0; record < 128; ++record) {
        // Index 0 is the base record, so data record n stands at 1 + n.
        const std::string& line = lines[1 + record];
        char head[16];
        std::snprintf(head, sizeof head, ":10%04x00", record * 16);
        // One colon, 2 digits of count, 4 of address, 2 of type, 32 of data and 2 of checksum.
        ASSERT_EQ(line.size(), 43u) << line;
        EXPECT_EQ(line.substr(0, 9), head);
        EXPECT_EQ(RecordSum(line), 0u) << line;
        // Data records use lower-case digits, while the base, start and end records use capitals,
        // so this check covers the data records only.
        EXPECT_EQ(line.find_first_of("ABCDEF"), std::string::npos) << line;
    }
}

TEST(WriteHex, DataInAddressOrder)
{
    std::vector<std::uint8_t> image(2048, 0xFF);
    for (int i = 0; i < 16; ++i)
        image[0x10 + i] = static_cast<std::uint8_t>(i);
    const std::vector<std::string> lines = Lines(WriteHexText(image.data(), 2048));
    EXPECT_EQ(lines[2], ":10001000000102030405060708090a0b0c0d0e0f68");
}

TEST(WriteHex, SixtyFourKilobytesEndAtFff0)
{
    const std::vector<std::uint8_t> image = VariedBytesWithErased(65536);
    const std::vector<std::string> lines = Lines(WriteHexText(image.data(), 65536));
    // 4096 data records plus three others: exactly 64 KB needs no second base record.
    ASSERT_EQ(lines.size(), 4099u);
    EXPECT_EQ(lines[4096].substr(0, 9), ":10fff000");
    EXPECT_EQ(lines[4097], ":0400000300000000F9");
    EXPECT_EQ(lines[4098], ":00000001FF");
    for (std::size_t i = 1; i <= 4096; ++i)
        ASSERT_EQ(RecordSum(lines[i]), 0u) << lines[i];
}

TEST(WriteHex, ReadsBackAsWritten)
{
    for (int length : {2048, 65536}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::vector<std::uint8_t> written = VariedBytesWithErased(length);
        std::vector<std::uint8_t> read(static_cast<std::size_t>(length));
        ReadOutcome out = ReadHexText(WriteHexText(written.data(), length), read.data(), length);
        EXPECT_EQ(out.Result, 1);
        // The writer leaves out no byte, erased ones included, so the count equals the length and
        // the highest address is the last one.
        EXPECT_EQ(out.ByteCount, length);
        EXPECT_EQ(out.MaxAddress, length - 1);
        EXPECT_EQ(read, written);
        EXPECT_EQ(out.Window.BoxTexts(), (std::vector<std::string>{length == 2048
                                                                        ? "Max Real Data Address = 2047 (7ff h)"
                                                                        : "Max Real Data Address = 65535 (ffff h)"}));
    }
}

// Beyond 64 KB a base record opens every further 64 KB and the data records' addresses
// start again at 0000; the file reads back whole with either kind of record.
TEST(WriteHex, LargerImagesWithEitherKindOfAddressRecord)
{
    const struct {
        HexAddressRecords Records;
        // Both kinds name the same bases: segment 1000 times 16 and linear 0001 times 65536 are
        // each 0x10000. The shorter image uses only the first two.
        std::vector<std::string> Bases; // the base record of each 64 KB
        const char* Start;
    } kinds[] = {
        {HexAddressRecords::Segment,
         {":020000020000FC", ":020000021000EC", ":020000022000DC", ":020000023000CC"},
         ":0400000300000000F9"},
        {HexAddressRecords::Linear,
         {":020000040000FA", ":020000040001F9", ":020000040002F8", ":020000040003F7"},
         ":0400000500000000F7"},
    };
    for (const auto& kind : kinds) {
        for (int length : {0x20000, 0x40000}) {
            SCOPED_TRACE(std::string(kind.Start) + " length " + std::to_string(length));
            const std::vector<std::uint8_t> written = VariedBytesWithErased(static_cast<std::size_t>(length));
            const std::string text = WriteHexText(written.data(), length, kind.Records);
            const std::vector<std::string> lines = Lines(text);
            const int segments = length / 0x10000;
            // Each 64 KB takes one base record and 4096 data records, and the start and end
            // records come once: 2 * 4097 + 2 = 8196 lines for 128 KB and 16390 for 256 KB.
            ASSERT_EQ(lines.size(), static_cast<std::size_t>(segments * 4097 + 2));
            for (int segment = 0; segment < segments; ++segment) {
                const std::size_t first = static_cast<std::size_t>(segment) * 4097;
                EXPECT_EQ(lines[first], kind.Bases[static_cast<std::size_t>(segment)]);
                EXPECT_EQ(lines[first + 1].substr(0, 9), ":10000000");
                EXPECT_EQ(lines[first + 4096].substr(0, 9), ":10fff000");
                // Starts at the base record, so its checksum is tested along with those of the
                // data records.
                for (std::size_t i = first; i <= first + 4096; ++i)
                    ASSERT_EQ(RecordSum(lines[i]), 0u) << lines[i];
            }
            EXPECT_EQ(lines[lines.size() - 2], kind.Start);
            EXPECT_EQ(lines.back(), ":00000001FF");

            std::vector<std::uint8_t> read(static_cast<std::size_t>(length));
            // Allowing linear records does not exclude segment ones, so this one setting reads
            // both kinds of file.
            ReadOutcome out = ReadHexText(text, read.data(), length, HexAddressRecords::Linear);
            EXPECT_EQ(out.Result, 1) << out.Window.LogText;
            EXPECT_EQ(out.ByteCount, length);
            EXPECT_EQ(out.MaxAddress, length - 1);
            EXPECT_TRUE(read == written);
            EXPECT_EQ(out.Window.BoxTexts(), (std::vector<std::string>{length == 0x20000
                                                                            ? "Max Real Data Address = 131071 (1ffff h)"
                                                                            : "Max Real Data Address = 262143 (3ffff h)"}));
            // A file of segment records needs nothing new of the reader.
            if (kind.Records == HexAddressRecords::Segment)
                EXPECT_EQ(ReadHexText(text, read.data(), length).Result, 1);
        }
    }
}

TEST(WriteHex, ReportsAFullDevice)
{
    const std::vector<std::uint8_t> image(2048, 0xFF);
    // For 16 bytes the text is only 92 characters, which usually fits in the stream's buffer, so
    // the error appears only once the buffer is flushed. WriteHex must therefore learn of it
    // before it returns. For 2048 bytes the text is 5680 characters.
    for (int length : {16, 2048}) {
        std::FILE* stream = std::fopen("/dev/full", "w");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(WriteHex(stream, image.data(), length), 0) << length;
        std::fclose(stream);
    }
}

TEST(SaveHexFile, WritesTheFile)
{
    TempDir dir;
    const std::vector<std::uint8_t> image = VariedBytesWithErased(2048);
    RecordingWindow ui;
    const std::string path = dir.File("eeprom.hex");
    EXPECT_EQ(SaveHexFile(path, image.data(), 2048, ui), 1);
    EXPECT_EQ(ReadWholeFile(path), WriteHexText(image.data(), 2048));
    // With no file of that name before, a successful save neither asks about replacing nor reports
    // anything.
    EXPECT_TRUE(ui.Events.empty());
}

// Files may grow to limit bytes while the object lives; a write past it fails (EFBIG).
class FileSizeLimit {
public:
    // SIGXFSZ has to be ignored before the limit is lowered, because its default action ends the
    // process instead of letting the write fail with EFBIG. Both settings apply to the whole
    // process, so the object should live only around the call under test.
    explicit FileSizeLimit(rlim_t limit) : oldSignal_(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        // Restored after the limit, so that the signal stays ignored for as long as the lowered
        // limit holds.
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    void (*oldSignal_)(int);
    rlimit old_{};
};

TEST(SaveHexFile, ReportsOpenAndWriteFailures)
{
    TempDir dir;
    // Nothing reads from this pipe, so a plain blocking open for writing would hang. SaveHexFile
    // is expected to refuse it as not a regular file.
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    WriteWholeFile(dir.File("old.hex"), "old");
    const std::vector<std::uint8_t> image(65536, 0xFF);
    const struct {
        std::string Path;
        std::string Text;
        // 4096 bytes is less than either text needs: 5680 characters for an image of 2048 bytes
        // and 180272 for one of 65536.
        rlim_t SizeLimit;   // 0: none
        std::string Reason; // the line after an open's text
    } cases[] = {
        {dir.File("missing/flash.hex"), "Error open " + dir.File("missing/flash.hex"), 0,
         "Reason: No such file or directory"},
        {dir.File("pipe"), "Error open " + dir.File("pipe"), 0, "Reason: not a regular file"},
        {dir.File("new.hex"), "Error write " + dir.File("new.hex") + ": File too large", 4096, ""},
        {dir.File("old.hex"), "Error write " + dir.File("old.hex") + ": File too large", 4096, ""},
    };
    for (const auto& c : cases) {
        for (int length : {2048, 65536}) {
            SCOPED_TRACE(c.Text);
            RecordingWindow ui;
            {
                // std::in_place constructs the limit inside the optional. A temporary copied into
                // it would restore the old limit in its own destructor, before the save runs. The
                // enclosing block lifts the limit again before the results are checked.
                const std::optional<FileSizeLimit> limit =
                    c.SizeLimit != 0 ? std::optional<FileSizeLimit>(std::in_place, c.SizeLimit) : std::nullopt;
                EXPECT_EQ(SaveHexFile(c.Path, image.data(), length, ui), 0);
            }
            // The box separates the two lines with a plain line feed, whereas the log ends each of
            // them with "\r\n".
            const std::string box = c.Reason.empty() ? c.Text : c.Text + "\n" + c.Reason;
            const std::string log = c.Reason.empty() ? c.Text + "\r\n" : c.Text + "\r\n" + c.Reason + "\r\n";
            EXPECT_EQ(ui.Boxes, (std::vector<ShownBox>{{box, MB_ICONWARNING}}));
            EXPECT_EQ(ui.LogText, log);
        }
    }
    // Neither a part of a file nor the file written aside is left; the old file stands.
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.hex")));
    EXPECT_EQ(ReadWholeFile(dir.File("old.hex")), "old");
    // Counting the entries finds a leftover temporary file whatever its name is.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 2u); // pipe, old.hex
}

// A file system of a few KB on a folder of its own, for as long as the object lives.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const std::string& folder) : folder_(folder)
    {
        std::filesystem::create_directory(folder_);
        // Mounting usually needs root. A failure is kept as text rather than thrown, so that the
        // test can skip itself and name the cause.
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k") != 0)
            error_ = std::strerror(errno);
    }
    ~SmallTmpfs()
    {
        // Unmounts only what this object mounted.
        if (error_.empty())
            ::umount(folder_.c_str());
    }
    // A copy would unmount the folder a second time.
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    // Why it could not be mounted; empty when it is.
    const std::string& Error() const { return error_; }

private:
    std::string folder_;
    std::string error_;
};

TEST(SaveHexFile, AFullDiskIsReportedWithTheSystemsReason)
{
    TempDir dir;
    // Declared after dir so that it is destroyed first: the folder must be unmounted before the
    // scratch directory around it goes.
    const SmallTmpfs disk(dir.File("small"));
    if (!disk.Error().empty())
        GTEST_SKIP() << "no small tmpfs to fill (mounting one needs root): " << disk.Error();
    const std::string path = dir.File("small/flash.hex");
    const std::vector<std::uint8_t> image(65536, 0xFF); // some 180 KB of text
    RecordingWindow ui;
    // About 180 KB of text cannot fit in 8 KB, so the save runs out of space partway.
    EXPECT_EQ(SaveHexFile(path, image.data(), 65536, ui), 0);
    const std::string text = "Error write " + path + ": No space left on device";
    EXPECT_EQ(ui.Boxes, (std::vector<ShownBox>{{text, MB_ICONWARNING}}));
    EXPECT_EQ(ui.LogText, text + "\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("small"))); // nothing half written is left
}

TEST(SaveHexFile, AnExistingNameIsReplacedOnlyWhenTheHostAgrees)
{
    TempDir dir;
    const std::vector<std::uint8_t> image = VariedBytesWithErased(2048);
    const std::string path = dir.File("eeprom.hex");
    for (const bool agrees : {false, true}) {
        // Written anew in each round, so that both answers meet the same old file.
        WriteWholeFile(path, "old");
        RecordingWindow ui;
        ui.ReplaceAnswer = agrees;
        // A refusal returns 0, like a failure, but leaves the old content and shows no box or log
        // line; the recorded question is the only event in both rounds.
        EXPECT_EQ(SaveHexFile(path, image.data(), 2048, ui), agrees ? 1 : 0);
        EXPECT_EQ(ReadWholeFile(path), agrees ? WriteHexText(image.data(), 2048) : "old");
        // A refusal is the host's to report.
        EXPECT_EQ(ui.Events, std::vector<std::string>{"replace:" + path});
    }
}

} // namespace
} // namespace tavlik::test
