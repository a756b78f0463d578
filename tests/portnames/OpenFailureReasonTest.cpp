// The open-failure advice says what stat shows about the device and the folders on
// its path, for the user who tried to open it.

#include "support/MemoryPort.h"

#include "portnames/OpeningUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavlik::test {
namespace {

// Neither the files' owners nor the opening user exist in the user database, so that
// the texts do not depend on the machine; names then show as numbers.
constexpr uid_t kOtherOwner = 4242;
constexpr uid_t kUser = 4343;
constexpr gid_t kDeviceGroup = 4444;

class Fixture {
public:
    Fixture()
    {
        chmod(dir.Path().c_str(), 0755); // mkdtemp makes it 0700: root's alone
    }
    // A file with the given mode and owner, standing in for a device node.
    std::string Node(const std::string& name, mode_t mode, uid_t owner, gid_t group)
    {
        const std::string path = dir / name;
        std::ofstream(path) << "";
        EXPECT_EQ(chown(path.c_str(), owner, group), 0) << path;
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        return path;
    }
    std::string Folder(const std::string& name, mode_t mode)
    {
        const std::string path = dir / name;
        EXPECT_EQ(mkdir(path.c_str(), mode), 0) << path;
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        return path;
    }

    test::TempDir dir;
};

std::string Reason(int error, const std::string& advice)
{
    return std::string("\nSystem: ") + std::strerror(error) + " (errno " + std::to_string(error) + ")" +
           (advice.empty() ? "." : ": " + advice);
}

TEST(OpenFailureReason, TheAdviceFollowsWhatStatSaysAboutTheDeviceAndItsFolders)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making files of other owners needs root";
    Fixture f;
    const std::string group = f.Node("ttyGroup", 0660, 0, kDeviceGroup);
    const std::string rootOnly = f.Node("ttyRoot", 0600, 0, 0);
    const std::string othersOnly = f.Node("ttyOther", 0600, kOtherOwner, kOtherOwner);
    const std::string ownButClosed = f.Node("ttyMine", 0000, kUser, kUser);
    const std::string open = f.Node("ttyOpen", 0666, 0, 0);
    const std::string locked = f.Folder("locked", 0700);
    const std::string behindLock = locked + "/ttyS0";
    std::ofstream(behindLock) << "";

    OpeningUser user;
    user.Uid = kUser;
    user.Gid = kUser;
    OpeningUser member = user;
    member.Groups = {kDeviceGroup};

    const std::string noSuchDevice = "no such device; `tavlik-cli ports` lists the ports.";
    const struct {
        const char* Name;
        std::string Port;
        int Error;
        OpeningUser Who;
        std::string Advice;
    } cases[] = {
        {"group-accessible", group, EACCES, user,
         "add your user to the group 4444 that owns " + group + ", then log in again."},
        {"root's alone", rootOnly, EACCES, user, rootOnly + " has mode 0600, owner root: only root can open it."},
        {"another user's", othersOnly, EPERM, user,
         othersOnly + " has mode 0600, owner 4242: only 4242 and root can open it."},
        {"the user's own, closed", ownButClosed, EACCES, user,
         ownButClosed + " is yours, but its mode 0000, owner 4343 does not let you read and write it."},
        {"a folder that cannot be searched", behindLock, EACCES, user,
         "the folder " + locked + " cannot be searched by your user (mode 0700, owner root)."},
        {"missing", f.dir / "ttyNone", ENOENT, user, noSuchDevice},
        {"a missing folder", f.dir / "none/ttyS0", ENOENT, user, noSuchDevice},
        {"a file where a folder should be", group + "/ttyS0", ENOTDIR, user, ""},
        {"missing, refused", f.dir / "ttyNone", EACCES, user, noSuchDevice},
        // The mode allows it: something else refused, and nothing true can be said.
        {"open to all", open, EACCES, user, ""},
        {"a member of the group", group, EACCES, member, ""},
        {"root", rootOnly, EACCES, OpeningUser{}, ""},
        {"no device behind it", open, ENXIO, user, open + " has no device behind it."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenFailureReason(c.Port, c.Error, c.Who), Reason(c.Error, c.Advice)) << c.Name;
}

// The same advice for the real thing: a process of another user that tries the open
// itself and explains its own errno with its own credentials.
TEST(OpenFailureReason, AnotherUsersOwnFailedOpenIsExplainedTheSameWay)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "running as another user needs root";
    Fixture f;
    const std::string rootOnly = f.Node("ttyRoot", 0600, 0, 0);
    const std::string locked = f.Folder("locked", 0700);
    const std::string behindLock = locked + "/ttyS0";
    std::ofstream(behindLock) << "";

    for (const std::string& port : {rootOnly, behindLock}) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            if (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0)
                _exit(3);
            const int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
            const std::string text = fd >= 0 ? "opened" : OpenFailureReason(port, errno);
            _exit(write(pipeFds[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 4);
        }
        close(pipeFds[1]);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, std::size_t(n));
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        OpeningUser user;
        user.Uid = kUser;
        user.Gid = kUser;
        EXPECT_EQ(text, OpenFailureReason(port, EACCES, user)) << port;
        EXPECT_NE(text.find(port == rootOnly ? "only root can open it" : "cannot be searched"), std::string::npos)
            << text;
    }
}

} // namespace
} // namespace tavlik::test
