// tavlik-cli and a simulator's registration link that outlived its simulator: the
// pseudo-terminal number it leads to may be someone else's by now, and nothing of the
// user's may go there.

#include "RealTimeFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik::test {
namespace {

// A pseudo-terminal held by someone who took the number: it records what reaches it.
class Squatter {
public:
    Squatter()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        char name[128];
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
            ptsname_r(master_, name, sizeof name) == 0) {
            path_ = name;
            // Its own slave stays open, so that the terminal stays when a visitor leaves.
            slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        }
    }
    ~Squatter()
    {
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    const std::string& Path() const { return path_; }
    std::string Received() const
    {
        std::string got;
        char buffer[256];
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;)
            got.append(buffer, std::size_t(n));
        return got;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

class StaleSimulatorLink : public RealTime {
protected:
    void SetUp() override
    {
        RealTime::SetUp();
        ASSERT_FALSE(squatter_.Path().empty());
    }

    // The registration a killed simulator leaves: "sim0" with its lock, nobody holding it.
    std::string LeaveRegistrationTo(const std::string& terminal)
    {
        const std::string folder = File("runtime/tavlik");
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string link = folder + "/sim0";
        EXPECT_EQ(symlink(terminal.c_str(), link.c_str()), 0);
        lock_ = open((link + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(lock_, 0);
        return link;
    }
    void TearDown() override
    {
        if (lock_ >= 0)
            close(lock_);
        RealTime::TearDown();
    }

    Squatter squatter_;
    int lock_ = -1;
};

TEST_F(StaleSimulatorLink, AKilledSimulatorsLinkIsRefusedWithOneLineAndItsTerminalGetsNothing)
{
    // A real simulator, killed so that it cannot clean up.
    ChildProcess simulator({kSimPath}, environment_);
    ASSERT_TRUE(simulator.Started()) << simulator.Error();
    ASSERT_TRUE(simulator.ReadLine(5s));
    const std::string link = File("runtime/tavlik/sim0");
    ASSERT_NE(Cli({"ports"}).Out.find(link), std::string::npos) << "the running simulator is listed";
    kill(simulator.Pid(), SIGKILL);
    simulator.Wait(5s);
    struct stat left {};
    ASSERT_EQ(lstat(link.c_str(), &left), 0) << "the killed simulator's link stays";

    // Someone has taken its number: the link leads to their terminal.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(squatter_.Path().c_str(), link.c_str()), 0);

    const ProcessResult result = Cli({"-p", link, "version"});
    EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
    EXPECT_EQ(result.Out, "ErrorExchange\n");
    EXPECT_NE(result.Err.find("System: No such device (errno 19): no tavlik-sim runs behind " + link + " any more"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(squatter_.Received(), "");
    EXPECT_EQ(Cli({"ports"}).Out.find(link), std::string::npos) << "a stale entry is not listed";
}

TEST_F(StaleSimulatorLink, ALinkToAnotherUsersTerminalIsRefusedWhileTheLockIsHeld)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a terminal to another user needs root";
    const std::string link = LeaveRegistrationTo(squatter_.Path());
    ASSERT_EQ(flock(lock_, LOCK_EX | LOCK_NB), 0); // as if a simulator ran
    ASSERT_EQ(chown(squatter_.Path().c_str(), 4242, gid_t(-1)), 0);

    const ProcessResult result = Cli({"-p", link, "version"});
    EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
    EXPECT_NE(result.Err.find("System: Permission denied (errno 13): " + link + " leads to " + squatter_.Path() +
                              ", which belongs to "),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(squatter_.Received(), "");
}

} // namespace
} // namespace tavlik::test
