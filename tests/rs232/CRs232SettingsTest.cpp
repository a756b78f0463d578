/*
 * Checks how six line settings and a port name travel between an INI profile and a CRs232 object,
 * with in-memory devices in place of serial hardware. Constructing a port reads the profile and
 * opens the device, so a test writes the file and sets the rig's environment first, then builds
 * the port. With SaveOnExit set, destroying the port writes the profile, which is why several
 * tests close a scope before they read the file. A second port on the same rig then plays the part
 * of the next program start.
 */
#include "support/MemoryPort.h"

#include "portnames/PortNames.h"
#include "profile/Profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tavlik::test {
namespace {

std::string ReadFile(const std::string& path) { return test::ReadWholeFile(path); }
void WriteFile(const std::string& path, const std::string& text) { test::WriteWholeFile(path, text); }

// The six numeric settings in the order of their profile keys, so that one comparison covers them
// all. The port name is not part of it and is checked separately.
struct Settings {
    int ComPortNumber, BaudRate, bParityCheck, ParityType, NumStopBits, EnbMsg;
    bool operator==(const Settings&) const = default;
};

// The values are matched to the fields by position. All of them are int, so a swapped pair would
// compile and only show as a wrong comparison.
Settings SettingsOf(const CRs232& port)
{
    return {port.ComPortNumber, port.BaudRate, port.bParityCheck, port.ParityType, port.NumStopBits, port.EnbMsg};
}

TEST(CRs232Settings, NoProfileGivesTheDefaults)
{
    MemoryPortRig rig;
    CRs232 port(rig.env);
    // The result is 1 only when all six keys gave a value; with no file each of them falls back
    // and the result is 0.
    EXPECT_EQ(port.LoadSettings(), 0);
    EXPECT_EQ(SettingsOf(port), (Settings{1, 9600, 0, 0, 2, 1}));
    EXPECT_EQ(port.PortName, "COM1");
}

// A key that falls back does not disturb its neighbours: here BaudRate is -1 and EnbMsg is absent,
// so they become 9600 and 1 while the other four keep the file's values.
TEST(CRs232Settings, EachKeyFallsBackAloneWhenAbsentOrMinusOne)
{
    MemoryPortRig rig;
    WriteFile(rig.env.ProfilePath, "[RS-232]\nComPortNumber=3\nBaudRate=-1\nbParityCheck=1\nParityType=2\n"
                                   "NumStopBits=0\n");
    CRs232 port(rig.env);
    EXPECT_EQ(port.LoadSettings(), 0);
    EXPECT_EQ(SettingsOf(port), (Settings{3, 9600, 1, 2, 0, 1}));
    EXPECT_EQ(port.PortName, "COM3");

    // Section and key are spelt in lower case here. The result 1 proves that they were matched
    // regardless of case, since a key not found would have made it 0. The same port object loads
    // again, so the file is read anew at each call.
    WriteFile(rig.env.ProfilePath, "[rs-232]\ncomportnumber=3\nBaudRate=19200\nbParityCheck=1\nParityType=2\n"
                                   "NumStopBits=0\nEnbMsg=0\n");
    EXPECT_EQ(port.LoadSettings(), 1);
    EXPECT_EQ(SettingsOf(port), (Settings{3, 19200, 1, 2, 0, 0}));

    // Only -1 stands for "absent": any other value, negative ones too, is taken as it is.
    WriteFile(rig.env.ProfilePath, "[RS-232]\nComPortNumber=3\nBaudRate=19200\nbParityCheck=-2\nParityType=-7\n"
                                   "NumStopBits=-3\nEnbMsg=0\n");
    EXPECT_EQ(port.LoadSettings(), 1);
    EXPECT_EQ(SettingsOf(port), (Settings{3, 19200, -2, -7, -3, 0}));
}

// Rates beyond 115200 without a B-constant of their own reach the device as they are.
TEST(CRs232Settings, TheProfileTakesTheFasterRates)
{
    for (const int baud : {230400, 250000, 460800, 500000, 1000000}) {
        // Each rate gets a rig of its own, so neither the profile nor the device of the previous
        // rate can make a case pass.
        MemoryPortRig rig;
        WriteFile(rig.env.ProfilePath, "[RS-232]\nComPortNumber=1\nBaudRate=" + std::to_string(baud) + "\n");
        CRs232 port(rig.env);
        ASSERT_TRUE(port.IsOpen()) << port.StatusText;
        EXPECT_EQ(port.BaudRate, baud);
        // The member alone would only show that the profile was read; the device's configuration
        // shows that the rate got through the open as well.
        EXPECT_EQ(DeviceOf(port).Inner().Config().BaudRate, baud);
    }
}

// The low-latency flag goes to the open device when it changes and to every device
// opened later; one never asked for is left to the driver.
TEST(CRs232Settings, TheLowLatencyFlagFollowsThePortAcrossOpens)
{
    MemoryPortRig rig;
    CRs232 port(rig.env);
    ASSERT_TRUE(port.IsOpen());
    // The open made by the constructor does not touch the flag, because nobody has asked for it
    // yet.
    EXPECT_TRUE(DeviceOf(port).lowLatency.empty());
    port.SetLowLatency(true);
    // Asking for the value already set is not passed on, so the device has recorded one call and
    // not two.
    port.SetLowLatency(true);
    EXPECT_EQ(DeviceOf(port).lowLatency, std::vector<bool>{true});
    // Opening again creates a new device whose record starts empty. The single true found below
    // therefore comes from the open itself, not from the calls above.
    ASSERT_EQ(port.Open(0), 1);
    EXPECT_EQ(DeviceOf(port).lowLatency, std::vector<bool>{true});
    port.SetLowLatency(false);
    EXPECT_EQ(DeviceOf(port).lowLatency, (std::vector<bool>{true, false}));
    // After the flag was switched off, a new device is not told false; it gets no call at all.
    ASSERT_EQ(port.Open(0), 1);
    EXPECT_TRUE(DeviceOf(port).lowLatency.empty());
}

// Saving takes the values from the public members, not from the open device: they are set directly
// here and the port is never reopened with them.
TEST(CRs232Settings, SaveWritesTheSixKeysThatLoadReadsBack)
{
    MemoryPortRig rig;
    {
        CRs232 port(rig.env);
        port.ComPortNumber = 12;
        port.BaudRate = 57600;
        port.bParityCheck = 1;
        port.ParityType = 1;
        port.NumStopBits = 0;
        port.EnbMsg = 0;
        port.PortName = "COM12";
        EXPECT_EQ(port.SaveSettings(), 1);
    }
    // PortName is written empty although the member was COM12, because that name follows from
    // ComPortNumber=12. The second port below rebuilds it from the number.
    EXPECT_EQ(ReadFile(rig.env.ProfilePath), "[RS-232]\nComPortNumber=12\nBaudRate=57600\nbParityCheck=1\n"
                                             "ParityType=1\nNumStopBits=0\nEnbMsg=0\nPortName=\n");
    CRs232 again(rig.env);
    EXPECT_EQ(again.LoadSettings(), 1);
    EXPECT_EQ(SettingsOf(again), (Settings{12, 57600, 1, 1, 0, 0}));
    EXPECT_EQ(again.PortName, "COM12");
}

// A name such as /dev/ttyUSB0 cannot be rebuilt from a number, so it must be saved as text and be
// found again by the next port object.
TEST(CRs232Settings, APortNameOutsideTheComSchemeSurvivesARestart)
{
    for (const std::string name : {"/dev/ttyUSB0", "virtual", "ttyACM1"}) {
        MemoryPortRig rig;
        rig.env.SaveOnExit = true;
        // The in-memory factory opens only names it knows, so the name has to be registered before
        // the port is asked to open it.
        rig.factory.Existing.insert(name);
        {
            CRs232 port(rig.env);
            // As the settings dialog stores a chosen entry: with that name's number.
            port.ComPortNumber = int(PortNumberOfName(name));
            ASSERT_EQ(port.OpenPortByName(name, 0), 1);
        }
        // The first port has been destroyed by now and has saved on its way out; this one sees
        // only what reached the file.
        CRs232 again(rig.env);
        EXPECT_EQ(again.PortName, name) << ReadFile(rig.env.ProfilePath);
        EXPECT_EQ(again.ComPortNumber, int(PortNumberOfName(name)));
        EXPECT_EQ(again.bReady, 1) << "the constructor opens the remembered device";
        EXPECT_EQ(again.LoadSettings(), 1) << "the name does not count among the six keys";

        // Back in the COM scheme the key is emptied.
        ASSERT_EQ(again.OpenPort(1, 0), 1);
        ASSERT_EQ(again.SaveSettings(), 1);
        // The starting text differs from the expected one, so an empty result proves that
        // GetString found the key and stored its empty value, rather than leaving the variable
        // alone.
        std::string saved = "unchanged";
        EXPECT_TRUE(Profile(rig.env.ProfilePath).GetString("RS-232", "PortName", saved));
        EXPECT_EQ(saved, "");
    }
}

// The profile is shared with other sections and edited by hand, so a save may change only the
// lines of its own keys.
TEST(CRs232Settings, SavingKeepsOtherSectionsAndCommentsByteForByte)
{
    MemoryPortRig rig;
    const std::string before = "; Tavlik settings\r\n"
                               "[Window]\r\n"
                               "Left=10\r\n"
                               "\r\n"
                               "[RS-232]\r\n"
                               "; the line to the board\r\n"
                               "ComPortNumber = 2\r\n"
                               "Extra=keep me\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "BaudRate=1\r\n";
    WriteFile(rig.env.ProfilePath, before);
    rig.env.SaveOnExit = true;
    {
        CRs232 port(rig.env);
        EXPECT_EQ(port.ComPortNumber, 2);
        // Changed in memory only; the save happens when the port goes out of scope at the closing
        // brace.
        port.BaudRate = 4800;
    }
    // ComPortNumber is rewritten where it stood and loses the spaces around its equals sign. Keys
    // the section lacked follow its last entry, ahead of the blank line, and every line keeps its
    // CR LF ending. BaudRate=1 under [Other] must stay, which shows that keys are looked up within
    // their section.
    EXPECT_EQ(ReadFile(rig.env.ProfilePath), "; Tavlik settings\r\n"
                                             "[Window]\r\n"
                                             "Left=10\r\n"
                                             "\r\n"
                                             "[RS-232]\r\n"
                                             "; the line to the board\r\n"
                                             "ComPortNumber=2\r\n"
                                             "Extra=keep me\r\n"
                                             "BaudRate=4800\r\n"
                                             "bParityCheck=0\r\n"
                                             "ParityType=0\r\n"
                                             "NumStopBits=2\r\n"
                                             "EnbMsg=1\r\n"
                                             "PortName=\r\n"
                                             "\r\n"
                                             "[Other]\r\n"
                                             "BaudRate=1\r\n");
}

TEST(CRs232Settings, AnUnwritableProfileMakesSaveReturn0)
{
    MemoryPortRig rig;
    // A plain file stands where the profile's directory would have to be, so the profile cannot be
    // created whatever rights the user running the test has.
    WriteFile(rig.dir / "file", "not a directory");
    rig.env.ProfilePath = rig.dir / "file/Tavlik.INI";
    CRs232 port(rig.env);
    port.BaudRate = 4800;
    EXPECT_EQ(port.SaveSettings(), 0);
    EXPECT_EQ(ReadFile(rig.dir / "file"), "not a directory");
    // A failed save leaves the settings in memory as they were.
    EXPECT_EQ(port.BaudRate, 4800);
}

// One program start: the lines of the section and the port name that must result from them.
struct RememberedPort {
    const char* Profile; // under [RS-232]
    const char* Opened;  // the name the start opens
};

// A saved name counts only while ComPortNumber equals the number belonging to that name; otherwise
// the number wins and gives COMn. An absent number counts as the default 1, which suits
// /dev/ttyACM1 but not virtual, whose number is 0. /dev/ttyS2 belongs to 3, not 2, because COM3
// stands for that device.
TEST(CRs232Settings, ThePortNameOpensOnlyWhileTheNumberIsStillItsOwn)
{
    const RememberedPort cases[] = {
        {"ComPortNumber=3\nPortName=/dev/ttyUSB3\n", "/dev/ttyUSB3"},
        {"ComPortNumber=5\nPortName=/dev/ttyUSB3\n", "COM5"}, // typed for another port
        {"ComPortNumber=0\nPortName=virtual\n", "virtual"},
        {"ComPortNumber=1\nPortName=virtual\n", "COM1"},
        {"PortName=virtual\n", "COM1"}, // no number: COM1's
        {"PortName=/dev/ttyACM1\n", "/dev/ttyACM1"},
        {"ComPortNumber=3\nPortName=/dev/ttyS2\n", "/dev/ttyS2"},
        {"ComPortNumber=2\nPortName=/dev/ttyS2\n", "COM2"},
        {"ComPortNumber=3\nPortName=\n", "COM3"},
    };
    for (const RememberedPort& c : cases) {
        SCOPED_TRACE(c.Profile);
        MemoryPortRig rig;
        WriteFile(rig.env.ProfilePath, std::string("[RS-232]\n") + c.Profile);
        CRs232 port(rig.env);
        // Only the chosen name is compared, not whether a device could be opened under it.
        EXPECT_EQ(port.PortName, c.Opened);
    }
}

TEST(CRs232Settings, OverridesApplyBeforeTheFirstOpenAndSaveOnExitCanBeOff)
{
    MemoryPortRig rig;
    rig.factory.Existing.insert("virtual");
    rig.env.SaveOnExit = false;
    // Both overrides are in place before the port exists, because its constructor already opens
    // the device.
    rig.env.PortNameOverride = "virtual";
    rig.env.BaudRateOverride = 115200;
    {
        CRs232 port(rig.env);
        EXPECT_EQ(port.bReady, 1);
        EXPECT_EQ(DeviceOf(port).Inner().Config().BaudRate, 115200);
    }
    // One open in all: the overrides were used for the first open and not applied by a second one.
    EXPECT_EQ(rig.factory.opens, 1);
    EXPECT_FALSE(std::filesystem::exists(rig.env.ProfilePath)) << "read, never written";
}

} // namespace
} // namespace tavlik::test
