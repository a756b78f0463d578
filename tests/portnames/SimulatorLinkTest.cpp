// A simulator's registration link is opened only while its simulator runs and only
// when it leads to a terminal of the opening user: a killed simulator's link leads to
// a terminal number that anyone may have taken since.

#include "support/TestFiles.h"
#include "line/Clock.h"
#include "portnames/OpenFailureReason.h"
#include "portnames/SimulatorLink.h"
#include "rs232/DeviceFactory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik::test {
namespace {

// A pseudo-terminal whose master the test holds: what a simulator, or whoever took
// the number, has on the other side.
class Terminal {
public:
    Terminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        char name[128];
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
            ptsname_r(master_, name, sizeof name) == 0)
            path_ = name;
    }
    ~Terminal()
    {
        if (master_ >= 0)
            close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    const std::string& Path() const { return path_; }
    // What the far side wrote to it.
    std::size_t Waiting() const
    {
        char buffer[256];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        return n > 0 ? std::size_t(n) : 0;
    }

private:
    int master_ = -1;
    std::string path_;
};

// A registration folder like the simulator's: "sim0" leading to the terminal, with its
// lock beside it, held while the simulator "runs".
class SimulatorLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(terminal_.Path().empty());
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
        ASSERT_EQ(symlink(terminal_.Path().c_str(), link_.c_str()), 0);
        lock_ = open(SimulatorLockPath(link_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock_, 0);
    }
    void TearDown() override { close(lock_); }

    void Run() { ASSERT_EQ(flock(lock_, LOCK_EX | LOCK_NB), 0); }
    void Kill() { ASSERT_EQ(flock(lock_, LOCK_UN), 0); }

    Terminal terminal_;
    TempDir root_;
    std::string folder_ = root_ / "tavlik";
    std::string link_ = folder_ + "/sim0";
    int lock_ = -1;
};

TEST_F(SimulatorLink, ARunningSimulatorsLinkOpens)
{
    Run();
    EXPECT_TRUE(IsSimulatorLink(link_));
    EXPECT_TRUE(SimulatorLockHeld(SimulatorLockPath(link_)));
    EXPECT_FALSE(SimulatorLinkRefused(link_, geteuid()));

    SystemClock clock;
    StandardDeviceFactory factory(clock, nullptr);
    int error = 0;
    EXPECT_TRUE(factory.Open(link_, error)) << error;
}

TEST_F(SimulatorLink, AKilledSimulatorsLinkIsRefusedAndNothingReachesItsTerminal)
{
    // The lock is free: the simulator has gone; the terminal is whoever has the number now.
    const std::optional<SimulatorLinkRefusal> refusal = SimulatorLinkRefused(link_, geteuid());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Error, ENODEV);
    EXPECT_NE(refusal->Reason.find("no tavlik-sim runs behind " + link_ + " any more"), std::string::npos)
        << refusal->Reason;

    SystemClock clock;
    StandardDeviceFactory factory(clock, nullptr);
    int error = 0;
    EXPECT_FALSE(factory.Open(link_, error));
    EXPECT_EQ(error, ENODEV);
    EXPECT_EQ(OpenFailureReason(link_, error), "\nSystem: " + std::string(strerror(ENODEV)) + " (errno " +
                                                   std::to_string(ENODEV) + "): " + refusal->Reason);
    EXPECT_EQ(terminal_.Waiting(), 0u);
}

TEST_F(SimulatorLink, ALinkToAnotherUsersTerminalIsRefused)
{
    Run();
    // A character device of another user: as root, the terminal given away; otherwise
    // root's /dev/null.
    std::string foreign = "/dev/null";
    uid_t owner = 0;
    if (geteuid() == 0) {
        owner = 4242;
        ASSERT_EQ(chown(terminal_.Path().c_str(), owner, gid_t(-1)), 0);
        foreign = terminal_.Path();
    } else {
        ASSERT_EQ(unlink(link_.c_str()), 0);
        ASSERT_EQ(symlink(foreign.c_str(), link_.c_str()), 0);
    }
    const std::optional<SimulatorLinkRefusal> refusal = SimulatorLinkRefused(link_, geteuid());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Error, EACCES);
    EXPECT_NE(refusal->Reason.find(link_ + " leads to " + foreign + ", which belongs to "), std::string::npos)
        << refusal->Reason;
    EXPECT_NE(refusal->Reason.find("not to you"), std::string::npos) << refusal->Reason;

    SystemClock clock;
    StandardDeviceFactory factory(clock, nullptr);
    int error = 0;
    EXPECT_FALSE(factory.Open(link_, error));
    EXPECT_EQ(error, EACCES);
    EXPECT_NE(OpenFailureReason(link_, error).find(refusal->Reason), std::string::npos);
    EXPECT_EQ(terminal_.Waiting(), 0u);
}

TEST_F(SimulatorLink, OtherWaysALinkCannotBeTrusted)
{
    Run();
    // A folder others may write could hold a link that someone planted.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    std::optional<SimulatorLinkRefusal> refusal = SimulatorLinkRefused(link_, geteuid());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Error, EPERM);
    EXPECT_NE(refusal->Reason.find("has mode 0755"), std::string::npos) << refusal->Reason;
    ASSERT_EQ(chmod(folder_.c_str(), 0700), 0);

    // A link that leads nowhere, though the lock is held.
    ASSERT_EQ(unlink(link_.c_str()), 0);
    ASSERT_EQ(symlink((root_ / "gone").c_str(), link_.c_str()), 0);
    refusal = SimulatorLinkRefused(link_, geteuid());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Error, ENODEV);
    EXPECT_NE(refusal->Reason.find("which is not a terminal"), std::string::npos) << refusal->Reason;
}

TEST_F(SimulatorLink, OnlyASimLinkWithItsLockOrToAPseudoTerminalIsARegistration)
{
    // Names and paths that are opened as they stand, whatever they lead to.
    const std::string other = folder_ + "/board";
    ASSERT_EQ(symlink(terminal_.Path().c_str(), other.c_str()), 0);
    const std::string toNull = folder_ + "/sim2";
    ASSERT_EQ(symlink("/dev/null", toNull.c_str()), 0);
    for (const std::string& path : {other, toNull, terminal_.Path(), std::string("/dev/null"), folder_ + "/sim0.lock"}) {
        EXPECT_FALSE(IsSimulatorLink(path)) << path;
        EXPECT_FALSE(SimulatorLinkRefused(path, geteuid())) << path;
    }
}

// A link whose lock file is gone is a simulator's that no longer runs: refused as one
// whose lock is free, and nothing reaches the terminal it leads to.
TEST_F(SimulatorLink, ALinkWhoseLockIsMissingIsRefusedLikeAnUnheldOne)
{
    const std::string unlocked = folder_ + "/sim1";
    ASSERT_EQ(symlink(terminal_.Path().c_str(), unlocked.c_str()), 0);
    EXPECT_TRUE(IsSimulatorLink(unlocked));
    const std::optional<SimulatorLinkRefusal> refusal = SimulatorLinkRefused(unlocked, geteuid());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Error, ENODEV);
    EXPECT_NE(refusal->Reason.find("no tavlik-sim runs behind " + unlocked + " any more"), std::string::npos)
        << refusal->Reason;

    SystemClock clock;
    StandardDeviceFactory factory(clock, nullptr);
    int error = 0;
    EXPECT_FALSE(factory.Open(unlocked, error));
    EXPECT_EQ(error, ENODEV);
    EXPECT_EQ(terminal_.Waiting(), 0u);
}

} // namespace
} // namespace tavlik::test
