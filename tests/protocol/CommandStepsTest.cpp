// Every command against a scripted device, one case per step that can fail: the exact
// request on the wire, the result, the caller's text, what the caller's buffer holds,
// and the purge report (which shows whether the failure text went into it).

#include "ReactingPeer.h"
#include "TestLink.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>

namespace tavlik::test {
namespace {

// A stray byte sent after the reply lands in PurgeInput: after a wrong byte the purge
// starts at once, after a time-out only once the read has waited 300 ms.
constexpr std::int64_t kAfterWrongByte = 100'000;
// 100 ms after the failed read gives up, which is inside the 300 ms for which the purge listens to
// a quiet line.
constexpr std::int64_t kAfterTimeout = 400'000;
constexpr std::uint8_t kStray = '!';
// Fills the caller's buffer beforehand; the bytes behind StepRow's Stored must still hold it
// afterwards.
constexpr std::uint8_t kUntouched = 0xEE;

// What stays the same for one command over all its rows. The lambdas that need data capture it by
// value, because they run long after the function that built them has returned.
struct CommandUnderTest {
    std::string Name;
    // out: the caller's buffer for read commands (Data's size), unused otherwise.
    std::function<int(ClassicLink&, std::uint8_t* out, std::string*)> Run;
    // Everything the host sends when no earlier part fails, so PageWrite's includes the buffer
    // load. Its size is also the trigger for the row's reply.
    Bytes Request;
    // True for WriteBuffer and ReadBuffer, whose purge report repeats the failure text; the other
    // commands' reports hold only the bytes.
    bool PurgeWithText = false;
    Bytes Data = {};                   // the block a read command gets
    std::vector<Reaction> Before = {}; // replies to an earlier part of the request
};

// One way for a command to end. The test derives everything it expects from these fields and the
// command's own.
struct StepRow {
    std::string Step;
    Bytes Reply;
    std::string Message; // empty: the command succeeds
    // Microseconds between the last reply byte and the stray byte. It has no effect in a success
    // row, where no stray byte is sent.
    std::int64_t StrayGap = 0;
    std::size_t Stored = 0; // bytes of Data in the caller's buffer afterwards
    Bytes Unread = {};      // reply bytes the command must leave to the purge
};

// Holds full copies of both parts, so a case does not depend on the tables it was built from.
struct StepCase {
    CommandUnderTest Command;
    StepRow Row;
};

// GoogleTest finds this through the argument's namespace and uses it in failure output; without it
// the case would be printed as raw bytes.
void PrintTo(const StepCase& tested, std::ostream* out) { *out << tested.Command.Name << " " << tested.Row.Step; }

Bytes PageData() { return Pattern(kPageSize, 0x13, 7); }
Bytes BlockData() { return Pattern(kEepromBlockSize, 0, 1); }
// The count must not be larger than the block, since nothing checks it here.
Bytes Prefix(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + long(count)); }
// One above the right checksum. The cast wraps 0xFF to 0x00, so the result differs from the right
// byte for every block.
Bytes WrongChecksum(const Bytes& block) { return {std::uint8_t(ZeroSumByte(block) + 1)}; }

std::vector<StepCase> Rows(const CommandUnderTest& command, const std::vector<StepRow>& rows)
{
    std::vector<StepCase> cases;
    for (const StepRow& row : rows)
        cases.push_back({command, row});
    return cases;
}

// The end of command as every command words it, after a reply body.
std::vector<StepRow> EndRows(const Bytes& body, std::uint8_t letter, std::size_t stored, const char* codeTimeout,
                             const char* codeWrong, const char* statusTimeout, const char* statusWrong,
                             std::uint8_t wrongCode = 'X')
{
    // The order counts: EepromCases changes the row at index 1, CodeTimeout. A caller's wrongCode
    // must differ from its letter, or the CodeWrong row would answer with the right code.
    return {
        {"Success", body + Bytes{letter, '+'}, "", 0, stored},
        {"CodeTimeout", body, codeTimeout, kAfterTimeout, stored},
        {"CodeWrong", body + Bytes{wrongCode}, codeWrong, kAfterWrongByte, stored},
        {"StatusTimeout", body + Bytes{letter}, statusTimeout, kAfterTimeout, stored},
        {"StatusWrong", body + Bytes{letter, '-'}, statusWrong, kAfterWrongByte, stored},
    };
}

// The messages are the commands' exact wording, which differs from one command to the next, double
// spaces included. Making them alike here would break the comparison.
std::vector<StepCase> FlashCases()
{
    std::vector<StepCase> all;
    const Bytes page = PageData();
    const Bytes writeBlock = Text("W") + WithChecksum(page);

    // Gets no Data, so its output buffer is empty and the lambda ignores that argument.
    const CommandUnderTest writeBuffer{
        "WriteBuffer", [page](ClassicLink& l, std::uint8_t*, std::string* t) { return l.WriteBuffer(page.data(), t); },
        writeBlock, true};
    for (auto& c : Rows(writeBuffer, EndRows({}, 'W', 0, "Error RS at Command End", "Error End Command Code=X(88)",
                                             "Error RS at Command End Status", "Error End Command Status=-(45)")))
        all.push_back(c);

    const CommandUnderTest readBuffer{
        "ReadBuffer", [](ClassicLink& l, std::uint8_t* out, std::string* t) { return l.ReadBuffer(out, t); },
        Text("R"), true, page};
    // Read data goes to the caller as it comes, before the checksum is judged. A time-out after 10
    // bytes leaves those 10 in the buffer, and a wrong checksum leaves all 256.
    std::vector<StepRow> readBufferRows = {
        {"DataTimeout", Prefix(page, 10), "RS Error at Read Data", kAfterTimeout, 10},
        {"ChecksumTimeout", page, "Error RS at Read CRS", kAfterTimeout, 256},
        {"ChecksumWrong", page + WrongChecksum(page), "Error CRS of Readed Data", kAfterWrongByte, 256},
    };
    // The wrong code here is 'W', the letter of the opposite command, which appears as W(87) in
    // the message.
    for (auto& row : EndRows(WithChecksum(page), 'R', 256, "Error RS  at Command End Code",
                             "Error End Command Code=W(87)", "Error RS at Command End Status",
                             "Error End Command Status=-(45)", 'W'))
        readBufferRows.push_back(row);
    for (auto& c : Rows(readBuffer, readBufferRows))
        all.push_back(c);

    // The request is 258 + 2 bytes. "W+" answers the first 258 and lets the command go on; the
    // row's reply follows at 260, so these rows test only the steps after the buffer load.
    const CommandUnderTest pageWrite{
        "PageWrite",
        [page](ClassicLink& l, std::uint8_t*, std::string* t) { return l.PageWrite(page.data(), 5, t); },
        writeBlock + Bytes{'P', 5}, false, {}, {{writeBlock.size(), Text("W+")}}};
    for (auto& c : Rows(pageWrite, EndRows({}, 'P', 0, "Error RS at PageWrite End", "Error End PageWrite Code=X(88)",
                                           "Error RS at PageWrite End Status", "Error End PageWrite Status=-(45)")))
        all.push_back(c);

    const CommandUnderTest readPage{
        "ReadPage", [](ClassicLink& l, std::uint8_t* out, std::string* t) { return l.ReadPage(out, 7, t); },
        Bytes{'M', 7}, false, page};
    std::vector<StepRow> readPageRows = {
        {"DataTimeout", Prefix(page, 100), "Error RS at ReadPage Read Data", kAfterTimeout, 100},
        {"ChecksumTimeout", page, "Error RS at ReadPage Read CRS", kAfterTimeout, 256},
        {"ChecksumWrong", page + WrongChecksum(page), "Error CRS at ReadPage Readed Data", kAfterWrongByte, 256},
    };
    for (auto& row : EndRows(WithChecksum(page), 'M', 256, "Error RS at ReadPage End",
                             "Error End ReadPage Code=X(88)", "Error RS at Command End Status",
                             "Error End Command Status=-(45)"))
        readPageRows.push_back(row);
    for (auto& c : Rows(readPage, readPageRows))
        all.push_back(c);

    const CommandUnderTest compare{
        "Compare", [](ClassicLink& l, std::uint8_t*, std::string* t) { return l.Compare(9, t); }, Bytes{'C', 9}};
    // Compare has a third outcome beside '+' and a wrong byte: the code 'E' for differing data,
    // which gets a row of its own below.
    std::vector<StepRow> compareRows =
        EndRows({}, 'C', 0, "Error RS at Compare End", "Error Compare Return Status=X(88)",
                "Error RS at Compare End Status", "Error Compare End Status=-(45)");
    // 'E' ends the command at once: the '+' after it is left to the purge.
    compareRows.push_back({"Mismatch", Text("E"), "Compare:Data not matched", kAfterWrongByte, 0, Text("+")});
    for (auto& c : Rows(compare, compareRows))
        all.push_back(c);
    return all;
}

// Blocks are 16 bytes, so a WriteEep request is 19 bytes long and a full ReadEep reply 19 as well:
// data, checksum, code and status.
std::vector<StepCase> EepromCases()
{
    std::vector<StepCase> all;
    const Bytes block = BlockData();

    const CommandUnderTest writeEep{
        "WriteEep", [block](ClassicLink& l, std::uint8_t*, std::string* t) { return l.WriteEep(3, block.data(), t); },
        Bytes{'E', 3} + WithChecksum(block)};
    std::vector<StepRow> writeEepRows =
        EndRows({}, 'E', 0, "Error RS at WriteEep End", "Error WriteEep End Code=O(79)",
                "Error RS at WriteEep End Status", "Error WriteEep End Status=-(45)", 'O');
    // Four reads of 300 ms end at 1200 ms, and the purge then hears the stray byte at 1300. With
    // the usual 400 ms the second read would take it as a wrong code.
    writeEepRows[1].StrayGap = 1'300'000; // the code byte is waited for through four reads
    for (auto& c : Rows(writeEep, writeEepRows))
        all.push_back(c);

    const CommandUnderTest readEep{
        "ReadEep", [](ClassicLink& l, std::uint8_t* out, std::string* t) { return l.ReadEep(4, out, t); },
        Bytes{'O', 4}, false, block};
    // As with the page reads, 5 or 16 bytes are in the caller's buffer although the command fails.
    std::vector<StepRow> readEepRows = {
        {"DataTimeout", Prefix(block, 5), "Error RS at ReadEep Read Data", kAfterTimeout, 5},
        {"ChecksumTimeout", block, "Error RS at ReadEep Read CRS", kAfterTimeout, 16},
        {"ChecksumWrong", block + WrongChecksum(block), "Error CRS at ReadEep Readed Data", kAfterWrongByte, 16},
    };
    for (auto& row : EndRows(WithChecksum(block), 'O', 16, "Error RS at ReadEep End", "Error ReadEep End Code=X(88)",
                             "Error RS at ReadEep End Status", "Error ReadEep End Status=-(45)"))
        readEepRows.push_back(row);
    for (auto& c : Rows(readEep, readEepRows))
        all.push_back(c);
    return all;
}

std::vector<StepCase> DeviceCases()
{
    std::vector<StepCase> all;
    // The sum is 0x3D5. Adding 0x2B to its low byte 0xD5 gives 0x100, so 0x2B is the right
    // checksum and the 0x2A used below is one too low.
    const Bytes fuses = {0xFF, 0xD8, 0xFF, 0xFF};
    // The seven reply bytes are read as one block and judged afterwards: checksum first, then
    // code, then status. That is why ChecksumBeforeEnd reports the checksum although its code and
    // status are wrong too. The failing rows keep Stored at 0.
    const CommandUnderTest readFuseBytes{
        "ReadFuseBytes", [](ClassicLink& l, std::uint8_t* out, std::string* t) { return l.ReadFuseBytes(out, t); },
        Text("B"), false, fuses};
    // The fuse bytes reach the caller only with a complete, correct reply.
    for (auto& c : Rows(readFuseBytes,
                        {
                            {"Success", fuses + Bytes{0x2B, 'B', '+'}, "", 0, 4},
                            // The one block read ends 50 ms after the last byte.
                            {"ShortReply", fuses + Bytes{0x2B, 'B'}, "Error RS at ReadFuseBytes Data", 200'000},
                            {"ChecksumWrong", fuses + Bytes{0x2A, 'B', '+'}, "Error ReadFuseBytes CRS Data",
                             kAfterWrongByte},
                            {"ChecksumBeforeEnd", fuses + Bytes{0x2A, 'X', '-'}, "Error ReadFuseBytes CRS Data",
                             kAfterWrongByte},
                            {"CodeWrong", fuses + Bytes{0x2B, 'X', '+'}, "Error RS at ReadFuseBytes End",
                             kAfterWrongByte},
                            {"StatusWrong", fuses + Bytes{0x2B, 'B', '-'}, "Error End ReadFuseBytes Status=-(45)",
                             kAfterWrongByte},
                        }))
        all.push_back(c);

    // The argument goes out unchanged as the second byte, and the device's whole answer is code
    // and status.
    const CommandUnderTest writeBlbBits{
        "WriteBlbBits", [](ClassicLink& l, std::uint8_t*, std::string* t) { return l.WriteBlbBits(0xC3, t); },
        Bytes{'L', 0xC3}};
    for (auto& c : Rows(writeBlbBits, EndRows({}, 'L', 0, "Error RS at WriteBlbBits End",
                                              "Error WriteBlbBits Return Status=X(88)",
                                              "Error RS at WriteBlbBits End Status",
                                              "Error WriteBlbBits End Status=-(45)")))
        all.push_back(c);

    const CommandUnderTest startProgram{
        "StartProgram", [](ClassicLink& l, std::uint8_t*, std::string* t) { return l.StartProgram(t); }, Text("S")};
    for (auto& c : Rows(startProgram, EndRows({}, 'S', 0, "Error RS at StartProgram End",
                                              "Error End StartProgram Code=X(88)",
                                              "Error RS at StartProgram End Status",
                                              "Error End StartProgram Status=-(45)")))
        all.push_back(c);
    return all;
}

// Builds the full list before any test runs, so nothing here may rely on a fixture or a link.
std::vector<StepCase> AllCases()
{
    std::vector<StepCase> all = FlashCases();
    for (auto& c : EepromCases())
        all.push_back(c);
    for (auto& c : DeviceCases())
        all.push_back(c);
    return all;
}

// The character is put in as it is, so this matches the link's report only for printable ASCII.
// The purged bytes here are '+' and '!'; the latter gives "21:! ", five characters and the closing
// zero in a buffer of eight.
std::string PurgeItem(std::uint8_t byte)
{
    char item[8];
    std::snprintf(item, sizeof item, "%02x:%c ", byte, byte);
    return item;
}

class CommandSteps : public ::testing::TestWithParam<StepCase> {};

// The peer answers once the whole request is in, and a failing row adds a stray byte for the
// purge. The checks then cover both sides: what the device received and what the caller got.
TEST_P(CommandSteps, SendsItsRequestAndReportsTheFirstFailingStep)
{
    const CommandUnderTest& command = GetParam().Command;
    const StepRow& row = GetParam().Row;
    const bool fails = !row.Message.empty();

    ReactingPeer peer;
    TestLink line(peer);
    for (const Reaction& earlier : command.Before)
        peer.AfterReceiving(earlier.AfterHostBytes, Reply(earlier.Reply));
    // The unread bytes follow the reply without a gap, so the command itself must stop in front of
    // them.
    ReplyScript reply = Reply(row.Reply) + Reply(row.Unread);
    if (fails)
        reply.push_back({kStray, row.StrayGap});
    peer.AfterReceiving(command.Request.size(), reply);

    // Sized by Data, so it is empty for the commands that return no block.
    Bytes out(command.Data.size(), kUntouched);
    // A success must leave this text alone, and a failure must replace it rather than append to
    // it.
    std::string text = "left from before";
    const int result = command.Run(*line.link, out.data(), &text);

    EXPECT_EQ(peer.Sent(), command.Request);
    // Zero also proves that the purge ran long enough to catch the stray byte.
    EXPECT_EQ(peer.Unread(), 0u) << "every reply byte is read by the command or its purge";
    // Stored must not exceed the size of Data, because the subtraction is unsigned and would wrap
    // to a huge count.
    Bytes expectedOut = Prefix(command.Data, row.Stored) + Bytes(command.Data.size() - row.Stored, kUntouched);
    EXPECT_EQ(out, expectedOut);
    if (!fails) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(text, "left from before");
        EXPECT_TRUE(line.reports.empty());
        return;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, row.Message);
    // The count is the unread bytes plus the stray one. Compare's Mismatch row leaves '+' and '!',
    // which gives 2 and the items "2b:+ 21:! ".
    std::string expected = "Прочистка " + std::to_string(row.Unread.size() + 1) + " байт.";
    if (command.PurgeWithText)
        expected += " " + row.Message;
    expected += "\n";
    // The items stand in order of arrival, so the stray byte comes last.
    for (std::uint8_t b : row.Unread + Bytes{kStray})
        expected += PurgeItem(b);
    ASSERT_EQ(line.reports.size(), 1u);
    EXPECT_EQ(line.reports[0], expected);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// a new row needs a Step that fits and is not yet used for its command.
INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandSteps, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<StepCase>& tested) {
                             return tested.param.Command.Name + "_" + tested.param.Row.Step;
                         });

} // namespace
} // namespace tavlik::test
