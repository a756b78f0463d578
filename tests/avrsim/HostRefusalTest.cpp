// The host's own protocol commands against the loader's refusals: the jobs never send
// these requests, but the commands must show the loader's '-' as their status message.

#include "AvrRigFixture.h"

#include "protocol/ClassicLink.h"
#include "line/Clock.h"
#include "rs232/DeviceFactory.h"

#include <algorithm>

namespace tavlik::test {
namespace {

TEST_F(LoaderOnRig, TheHostsCommandsShowTheLoadersRefusalsAsTheirStatusMessages)
{
    StartRig();
    SystemClock clock;
    StandardDeviceFactory devices(clock, nullptr);
    PortEnvironment environment;
    environment.Devices = &devices;
    environment.Time = &clock;
    environment.ProfilePath = File("tavlik.INI");
    environment.ShowStatus = [](const std::string&) {};
    environment.SaveOnExit = false;
    CRs232 port(environment);
    port.BaudRate = std::stoi(kLoaderBaud);
    ASSERT_EQ(port.OpenPortByName(Rig().Path(), 0), 1) << port.StatusText;
    std::vector<std::string> purged;
    ClassicLink link(port, [&purged](const std::string& report) { purged.push_back(report); }, LinkTiming::Fast);

    const Bytes loader = HexImage(ReadWholeFile(kBootHex), kFlashBytes);
    const Bytes zeros(256, 0x00);
    std::string error;
    EXPECT_EQ(link.PageWrite(zeros.data(), 248, &error), 0);
    EXPECT_EQ(error, "Error End PageWrite Status=-(45)");
    Bytes page(256);
    ASSERT_EQ(link.ReadPage(page.data(), 248, &error), 1) << error;
    EXPECT_TRUE(std::equal(page.begin(), page.end(), loader.begin() + 248 * 256)) << "the loader's first page changed";

    EXPECT_EQ(link.WriteEep(128, zeros.data(), &error), 0);
    EXPECT_EQ(error, "Error WriteEep End Status=-(45)");
    Bytes block(16);
    EXPECT_EQ(link.ReadEep(128, block.data(), &error), 0);
    EXPECT_EQ(error, "Error ReadEep End Status=-(45)");
    // Not wrapped onto block 0.
    ASSERT_EQ(link.ReadEep(0, block.data(), &error), 1) << error;
    EXPECT_EQ(block, Bytes(16, 0xFF));

    EXPECT_EQ(link.StartProgram(&error), 0);
    EXPECT_EQ(error, "Error End StartProgram Status=-(45)");
    // Every refusal was a whole reply: nothing was left on the line to purge.
    EXPECT_TRUE(purged.empty()) << purged.front();
}

} // namespace
} // namespace tavlik::test
