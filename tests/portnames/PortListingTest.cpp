/*
 * Exercises the serial port listing against throwaway directory trees instead of the machine's own
 * /sys. The lister tests build a class/tty tree, a simulator directory or both, hand the roots to
 * SystemPortLister and check what List() returns, where order counts as much as membership. A
 * simulator entry counts as running through flock: the test holds the lock on its own descriptor
 * while the lister probes the same file. The remaining tests cover the environment variable behind
 * SimulatorDirectory() and how CRs232 adds a lister's names to a caller's vector.
 */
#include "support/MemoryPort.h"

#include "portnames/PortListing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace tavlik::test {
namespace {

namespace fs = std::filesystem;

// A fake /sys/class/tty: each entry with or without a device link, and a UART type.
class FakeSysfs {
public:
    void Add(const std::string& name, bool withDevice, const char* type = nullptr)
    {
        // The class entry exists even when withDevice is false, so tty0 or ptmx is present but
        // lacks the device link that the listing looks for.
        const fs::path tty = fs::path(root.Path()) / "class/tty" / name;
        fs::create_directories(tty);
        if (withDevice) {
            fs::create_directories(fs::path(root.Path()) / "devices" / name);
            fs::create_symlink(fs::path(root.Path()) / "devices" / name, tty / "device");
        }
        if (type)
            std::ofstream(tty / "type") << type << "\n";
    }
    TempDir root;
};

// An flock belongs to the open file description, so another open() of the same path conflicts with
// it even inside one process. That lets a test play the simulator and the lister at once.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    // Closing the only descriptor drops the lock, so a simulator "runs" exactly as long as its
    // HeldLock is in scope.
    ~HeldLock() { close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

void Touch(const std::string& path) { std::ofstream(path) << ""; }

TEST(SystemPortLister, ListsRealPortsByKindInNumericOrder)
{
    FakeSysfs sys;
    sys.Add("ttyS10", true, "4");
    sys.Add("ttyS1", true, "0"); // no UART behind it
    sys.Add("ttyS0", true, "4");
    sys.Add("ttyS2", true); // no type: another driver's port
    sys.Add("ttyUSB10", true);
    sys.Add("ttyUSB2", true);
    sys.Add("ttyACM0", true);
    sys.Add("ttyAMA0", true);
    sys.Add("rfcomm0", true);
    sys.Add("tty0", false);
    sys.Add("ptmx", false);
    sys.Add("console", false);
    TempDir noSimulators;
    SystemPortLister lister(sys.root.Path(), "/dev", noSimulators.Path());
    // Numbers compare as numbers, so ttyUSB2 comes before ttyUSB10, which plain text order would
    // reverse. ttyS1 is left out for its type 0, while ttyS2 stays because it has no type at all.
    EXPECT_EQ(lister.List(), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS0",
                                                       "/dev/ttyS2", "/dev/ttyS10", "/dev/rfcomm0", "/dev/ttyAMA0"}));
}

TEST(SystemPortLister, NoTtyClassGivesNothing)
{
    TempDir empty;
    EXPECT_TRUE(SystemPortLister(empty / "sys", "/dev", empty / "sim").List().empty());
}

TEST(SystemPortLister, ListsRunningSimulatorsAfterTheRealPorts)
{
    FakeSysfs sys;
    sys.Add("ttyUSB0", true);
    TempDir sim;
    const std::string dir = sim.Path();
    const std::string terminal = "/dev/ptmx"; // any character device stands for a pty slave

    // Made before sim1, so the expected order sim1, sim10 cannot come from the order of creation.
    HeldLock running10(dir + "/sim10.lock");
    fs::create_symlink(terminal, dir + "/sim10");
    HeldLock running1(dir + "/sim1.lock");
    fs::create_symlink(terminal, dir + "/sim1");
    Touch(dir + "/sim2.lock"); // a simulator that has ended
    fs::create_symlink(terminal, dir + "/sim2");
    // The next three entries all have a held lock and are still left out: sim3 has no link, sim4
    // leads to a regular file, and simX has no number.
    HeldLock noLink(dir + "/sim3.lock");
    HeldLock notADevice(dir + "/sim4.lock");
    Touch(dir + "/plain");
    fs::create_symlink(dir + "/plain", dir + "/sim4");
    HeldLock oddName(dir + "/simX.lock");
    fs::create_symlink(terminal, dir + "/simX");

    SystemPortLister lister(sys.root.Path(), "/dev", dir);
    EXPECT_EQ(lister.List(), (std::vector<std::string>{"/dev/ttyUSB0", dir + "/sim1", dir + "/sim10"}));

    // The lock that was free was let go again.
    const int fd = open((dir + "/sim2.lock").c_str(), O_RDONLY | O_CLOEXEC);
    // LOCK_NB makes a lock that is still held fail at once instead of hanging the test. The lister
    // object is still alive here, so it must have released its probe before List() returned.
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

TEST(SystemPortLister, OnlyTrustsARealDirectoryOfItsOwn)
{
    TempDir sys;
    TempDir sim;
    const std::string dir = sim / "tavlik";
    fs::create_directory(dir);
    HeldLock running(dir + "/sim1.lock");
    fs::create_symlink("/dev/ptmx", dir + "/sim1");
    // Set explicitly because the umask affects the mode a new directory gets. The listing below is
    // the control: it finds one entry, so each empty result later comes from the one thing
    // changed.
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    ASSERT_EQ(SystemPortLister(sys.Path(), "/dev", dir).List().size(), 1u);

    // Only mode 0700: anyone else who can write there could plant an entry.
    for (const mode_t mode : {0770, 0707, 0755, 0500}) {
        // 0500 grants less than 0700 and is refused too, so the mode has to match exactly.
        ASSERT_EQ(chmod(dir.c_str(), mode), 0);
        EXPECT_TRUE(SystemPortLister(sys.Path(), "/dev", dir).List().empty()) << std::oct << mode;
    }
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);

    fs::create_directory_symlink(dir, sim / "link");
    EXPECT_TRUE(SystemPortLister(sys.Path(), "/dev", sim / "link").List().empty()) << "a symlinked directory";

    if (geteuid() == 0) { // only root can give the directory away
        // The mode is still 0700 and the group is unchanged, so only the owner differs.
        ASSERT_EQ(chown(dir.c_str(), geteuid() + 1, getegid()), 0);
        EXPECT_TRUE(SystemPortLister(sys.Path(), "/dev", dir).List().empty()) << "someone else's directory";
    }
}

TEST(SystemPortLister, SimulatorDirectoryFollowsXdgRuntimeDir)
{
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before the first setenv, which may invalidate the pointer from getenv. Afterwards old
    // is only tested for null.
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(SimulatorDirectory(), "/run/user/1000/tavlik");
    setenv("XDG_RUNTIME_DIR", "run/user/1000", 1); // relative: invalid, ignored
    EXPECT_EQ(SimulatorDirectory(), "/tmp/tavlik-" + std::to_string(getuid()));
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SimulatorDirectory(), "/tmp/tavlik-" + std::to_string(getuid()));
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

class FixedLister : public PortLister {
public:
    std::vector<std::string> List() override { return {"/dev/ttyUSB0", "/dev/ttyS0"}; }
};

TEST(CRs232Ports, EnumSerialPortsAppendsAndCounts)
{
    test::MemoryPortRig rig;
    FixedLister lister;
    std::vector<std::string> list = {"kept"};
    {
        CRs232 port(rig.env);
        EXPECT_EQ(port.EnumSerialPorts(list), 0) << "no lister";
    }
    rig.env.Ports = &lister;
    CRs232 port(rig.env);
    // The result counts the two names added, not the size of the list, which is 3 with "kept".
    EXPECT_EQ(port.EnumSerialPorts(list), 2);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "/dev/ttyUSB0", "/dev/ttyS0"}));
}

} // namespace
} // namespace tavlik::test
