// The --state file: a round trip keeps every memory, and a file that is not exactly
// what we wrote is refused without touching the device.

#include "support/TestFiles.h"
#include "sim/DeviceStateFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik::test {
namespace {

using namespace sim;
using namespace emulator;

using Bytes = std::vector<char>;

// Gives each memory its own content, so that one stored in place of another, or shifted, does not
// compare equal. A flash byte is the low byte of its address XOR the next one: 0x0000 holds 0x00
// and 0x0100 holds 0x01, so neighbouring pages differ.
DeviceMemory Patterned()
{
    DeviceMemory m;
    for (std::size_t i = 0; i < m.Flash.size(); ++i)
        m.Flash[i] = std::uint8_t(i ^ (i >> 8));
    // The product is cut to eight bits: index 86 gives 258, stored as 2. As 3 is odd, 256 bytes in
    // a row are all different.
    for (std::size_t i = 0; i < m.Eeprom.size(); ++i)
        m.Eeprom[i] = std::uint8_t(i * 3);
    // Not the erased value 0xFF, so a buffer that got into the file would show after loading.
    m.PageBuffer.fill(0x12);
    m.FuseBytes = {0xE2, 0xC3, 0xFC, 0xD1};
    m.Version = {9, 8, 7, 6};
    return m;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces are the end-of-stream iterator. A file that cannot be opened gives an empty
    // result, not an error.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    // Opening truncates the file, so a short case leaves no tail of a longer one before it. The
    // temporary stream closes at the end of the statement, and the bytes are in the file before
    // the caller loads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(DeviceStateFile, RoundTripKeepsEveryMemoryButTheBuffer)
{
    TempDir dir;
    const std::string path = dir / "device.state";
    std::string error;
    ASSERT_TRUE(SaveDeviceState(path, Patterned(), error)) << error;

    DeviceMemory loaded;
    ASSERT_EQ(LoadDeviceState(path, loaded, error), StateLoad::Loaded) << error;
    const DeviceMemory expected = Patterned();
    EXPECT_TRUE(loaded.Flash == expected.Flash);
    EXPECT_TRUE(loaded.Eeprom == expected.Eeprom);
    EXPECT_EQ(loaded.FuseBytes, expected.FuseBytes);
    EXPECT_EQ(loaded.Version, expected.Version);
    EXPECT_EQ(loaded.PageBuffer[0], 0xFF); // RAM on the device: starts erased

    // Saving again replaces the file and leaves no temporary behind.
    DeviceMemory changed = expected;
    // Turns every bit over, 0x26 into 0xD9 here, so that the first file's content cannot pass for
    // the second's.
    changed.Flash[0x1234] ^= 0xFF;
    ASSERT_TRUE(SaveDeviceState(path, changed, error)) << error;
    ASSERT_EQ(LoadDeviceState(path, loaded, error), StateLoad::Loaded) << error;
    EXPECT_EQ(loaded.Flash[0x1234], changed.Flash[0x1234]);
    // The one entry is device.state itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(DeviceStateFile, MissingFileLeavesMemoryAlone)
{
    TempDir dir;
    // Filled beforehand, so that a load which erased the memory on its way to Missing would be
    // noticed.
    DeviceMemory memory = Patterned();
    std::string error;
    EXPECT_EQ(LoadDeviceState(dir / "none", memory, error), StateLoad::Missing);
    EXPECT_TRUE(memory.Flash == Patterned().Flash);
}

TEST(DeviceStateFile, RefusesAnythingButAWholeStateFile)
{
    struct Case {
        const char* Name;
        std::function<void(Bytes&)> Damage;
        const char* Reason;
    };
    // The offsets follow the file's layout: the format number at byte 8, flash from byte 20 after
    // the header, the lock byte eleventh from the end. They have to move with the layout. The two
    // flipped cases keep length and header, so the content itself has to give them away.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "not a tavlik-sim state file"},
        {"other file", [](Bytes& b) { b[0] = ':'; }, "not a tavlik-sim state file"},
        {"newer format", [](Bytes& b) { b[8] = 2; }, "format 2"},
        {"cut short", [](Bytes& b) { b.pop_back(); }, "wrong size"},
        {"longer", [](Bytes& b) { b.push_back(0); }, "wrong size"},
        {"header only", [](Bytes& b) { b.resize(20); }, "wrong size"},
        {"flipped flash bit", [](Bytes& b) { b[20 + 0x4000] ^= 0x01; }, "damaged"},
        {"flipped lock byte", [](Bytes& b) { b[b.size() - 11] ^= 0x80; }, "damaged"},
    };
    TempDir dir;
    const std::string good = dir / "good";
    std::string error;
    ASSERT_TRUE(SaveDeviceState(good, Patterned(), error)) << error;
    const Bytes original = ReadFile(good);

    for (const Case& c : cases) {
        Bytes bytes = original;
        c.Damage(bytes);
        const std::string path = dir / "bad";
        WriteFile(path, bytes);
        DeviceMemory memory;
        // A reason left from the case before must not satisfy the searches below.
        error.clear();
        EXPECT_EQ(LoadDeviceState(path, memory, error), StateLoad::Refused) << c.Name;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << c.Name << ": " << error;
        EXPECT_NE(error.find(path), std::string::npos) << c.Name << ": " << error;
        // The good file has 0x00 here, so 0xFF shows that nothing was copied before the refusal.
        EXPECT_EQ(memory.Flash[0], 0xFF) << c.Name;
        EXPECT_EQ(memory.FuseBytes, DeviceMemory().FuseBytes) << c.Name;
    }
}

// A FIFO would keep the simulator waiting at start for ever, a device would never end.
TEST(DeviceStateFile, OnlyARegularFileIsRead)
{
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToZero = dir / "zero";
    ASSERT_EQ(symlink("/dev/zero", linkToZero.c_str()), 0);
    for (const std::string& path : {fifo, linkToZero, dir.Path()}) {
        DeviceMemory memory;
        std::string error;
        EXPECT_EQ(LoadDeviceState(path, memory, error), StateLoad::Refused) << path;
        // Compared whole, so the message has to begin with the path exactly as it was given.
        EXPECT_EQ(error, path + ": not a regular file; the state is kept in a file");
    }
}

TEST(DeviceStateFile, SaveIntoMissingDirectoryFailsWithReason)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(SaveDeviceState(dir / "no/such/state", Patterned(), error));
    EXPECT_NE(error.find("no/such/state"), std::string::npos) << error;
    // The system's own wording for ENOENT has to reach the user along with the path.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

} // namespace
} // namespace tavlik::test
