// The links through which hosts find a running simulator, and the port listing that
// reads them.

#include "support/TestFiles.h"
#include "portnames/PortListing.h"
#include "sim/SimulatorRegistration.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik::test {
namespace {

using namespace sim;

// Gives the text stored in the link without following it, or an empty string when the path is no
// link or does not exist. readlink adds no terminating zero, so the string is built from the
// returned length.
std::string LinkTarget(const std::string& path)
{
    char buffer[512];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? "" : std::string(buffer, std::size_t(n));
}

// Uses lstat so that a link whose target is gone still counts as present; stat would follow it and
// report nothing there.
bool Exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The directory does not exist at first: registering creates it, open to its owner only. /dev/null
// and /dev/zero serve as targets because both exist on a running system.
TEST(SimulatorRegistration, TakesTheLowestFreeNumberAndCleansUp)
{
    TempDir root;
    const std::string dir = root / "tavlik";
    std::string error;
    SimulatorRegistration first("/dev/null");
    ASSERT_TRUE(first.RegisterIn(dir, error)) << error;
    EXPECT_EQ(first.KnownLink(), dir + "/sim0");
    EXPECT_EQ(LinkTarget(dir + "/sim0"), "/dev/null");
    struct stat st {};
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    {
        SimulatorRegistration second("/dev/zero");
        ASSERT_TRUE(second.RegisterIn(dir, error)) << error;
        EXPECT_EQ(second.KnownLink(), dir + "/sim1");
        // The first directory given to the lister does not exist, so the list holds the
        // simulators' links alone.
        EXPECT_EQ(SystemPortLister("/nonexistent", "/dev", dir).List(),
                  (std::vector<std::string>{dir + "/sim0", dir + "/sim1"}));
    }
    // The second registration went out of scope, and its destructor removed its link but left the
    // first one's.
    EXPECT_FALSE(Exists(dir + "/sim1"));
    EXPECT_EQ(SystemPortLister("/nonexistent", "/dev", dir).List(), std::vector<std::string>{dir + "/sim0"});

    first.Release();
    EXPECT_FALSE(Exists(dir + "/sim0"));
    EXPECT_TRUE(SystemPortLister("/nonexistent", "/dev", dir).List().empty());
}

TEST(SimulatorRegistration, ReplacesStaleLinkButNeverAFile)
{
    TempDir root;
    const std::string dir = root / "tavlik";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(symlink("/dev/pts/999", (dir + "/sim0").c_str()), 0); // left by a crashed run
    // An ordinary file under the next name: it must be neither replaced nor counted as free.
    std::ofstream(dir + "/sim1") << "keep me";

    std::string error;
    SimulatorRegistration a("/dev/null"), b("/dev/null");
    ASSERT_TRUE(a.RegisterIn(dir, error)) << error;
    EXPECT_EQ(a.KnownLink(), dir + "/sim0");
    EXPECT_EQ(LinkTarget(dir + "/sim0"), "/dev/null");
    ASSERT_TRUE(b.RegisterIn(dir, error)) << error;
    // sim0 is now a live link and sim1 a file, so 2 is the lowest number left.
    EXPECT_EQ(b.KnownLink(), dir + "/sim2");
    b.Release();
    std::string kept;
    std::getline(std::ifstream(dir + "/sim1"), kept);
    EXPECT_EQ(kept, "keep me");
}

// Refuses a link even to a proper directory, a plain file, a path whose parent does not exist, and
// a directory with the wrong mode or owner. Each refusal must name the path and leave neither a
// lock file nor a link behind.
TEST(SimulatorRegistration, RefusesADirectoryThatIsNotReallyOurs)
{
    TempDir root;
    const std::string real = root / "real";
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(symlink(real.c_str(), (root / "linked").c_str()), 0);
    std::ofstream(root / "file") << "x";

    const std::string open = root / "open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // A separate chmod is needed because the mode given to mkdir is reduced by the umask.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    const std::string others = root / "others";
    ASSERT_EQ(mkdir(others.c_str(), 0700), 0);
    // Giving a directory to another user normally takes root. Without that, the last case checks
    // the open directory once more, this time for the chmod advice in its message.
    const bool canGiveAway = geteuid() == 0 && chown(others.c_str(), geteuid() + 1, getegid()) == 0;

    const struct {
        std::string Dir;
        const char* Advice; // what the message tells the user to do
    } cases[] = {
        {root / "linked", "remove it, or set XDG_RUNTIME_DIR"},
        {root / "file", "remove it, or set XDG_RUNTIME_DIR"},
        {root / "missing/parent", ""},
        {open, "has mode 0777, not 0700"},
        {canGiveAway ? others : open, canGiveAway ? "belongs to another user" : "`chmod 700 "},
    };
    for (const auto& c : cases) {
        SimulatorRegistration r("/dev/null");
        std::string error;
        EXPECT_FALSE(r.RegisterIn(c.Dir, error)) << c.Dir;
        EXPECT_NE(error.find(c.Dir), std::string::npos) << error;
        EXPECT_NE(error.find(c.Advice), std::string::npos) << error;
        EXPECT_FALSE(Exists(c.Dir + "/sim0.lock")) << c.Dir;
        EXPECT_FALSE(Exists(c.Dir + "/sim0")) << c.Dir;
    }
    // The directory behind the link must be untouched as well.
    EXPECT_FALSE(Exists(real + "/sim0.lock"));
}

TEST(SimulatorRegistration, ExtraLinkReplacesOnlyAStaleLink)
{
    TempDir root;
    std::string error;
    SimulatorRegistration r("/dev/null");
    // The target does not exist, so this link is stale and may be replaced.
    ASSERT_EQ(symlink("/elsewhere", (root / "old").c_str()), 0);
    EXPECT_TRUE(r.AddLink(root / "old", error)) << error;
    EXPECT_EQ(LinkTarget(root / "old"), "/dev/null");

    std::ofstream(root / "file") << "data";
    EXPECT_FALSE(r.AddLink(root / "file", error));
    EXPECT_NE(error.find("not a symbolic link"), std::string::npos) << error;

    // A second simulator does not take over a link that leads to a live terminal.
    SimulatorRegistration second("/dev/zero");
    EXPECT_FALSE(second.AddLink(root / "old", error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    // The refusal must also leave the link as it was, still leading to the first simulator's
    // target.
    EXPECT_EQ(LinkTarget(root / "old"), "/dev/null");

    // A link someone else has taken over since is theirs now.
    ASSERT_EQ(unlink((root / "old").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (root / "old").c_str()), 0);
    // Release compares the link's present target with its own and removes the link only if they
    // agree. Here it leads to /dev/zero by now, so it stays.
    r.Release();
    EXPECT_EQ(LinkTarget(root / "old"), "/dev/zero");
    EXPECT_TRUE(Exists(root / "file"));
}

} // namespace
} // namespace tavlik::test
