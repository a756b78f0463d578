/*
 * Checks how settings are read from and written to INI files on disk, with real files in temporary
 * folders. A profile takes in its file once, answers lookups from that copy, and a write changes
 * one line of the copy and puts the whole text back in the file. For this reason the tests build a
 * fresh Profile where they want to see what the disk holds, and keep one object where they want to
 * see its memory. Files that are refused must stay as they were, and the refusal text must say
 * why.
 */
#include "support/MemoryPort.h"

#include "profile/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace tavlik::test {
namespace {

std::string ReadFile(const std::string& path) { return test::ReadWholeFile(path); }
void WriteFile(const std::string& path, const std::string& text) { test::WriteWholeFile(path, text); }

TEST(Profile, IntegersAreReadAsTheProfileApiReadsThem)
{
    struct Case {
        const char* Line;
        int Expected;
    };
    // Two results must stay apart: a key with text but no number gives 0, while a missing key or
    // an empty value gives the default, -99. Digits count up to the first character that does not
    // fit, so 0XfFz is 0xFF, 255. One pair of quotes is taken off first, which makes the empty
    // pair an empty value.
    const Case cases[] = {
        {"Key=42", 42},
        {"Key =  -17  ", -17},
        {"Key=+5", 5},
        {"Key=12abc", 12},
        {"Key=abc", 0},
        {"Key=-", 0},
        {"Key=0x1F", 31},
        {"Key=0XfFz", 255},
        {"Key=-0x10", -16},
        {"Key=\"77\"", 77},
        {"Key=' 8 '", 8},
        {"Key=", -99},
        {"Key=  ", -99},
        {"Key=\"\"", -99},
        {"Key=4294967297", 1}, // wraps as 32 bits
        {"Key=1 2", 1},
        {"Key=-1", -1},
        {"kEy=3", 3},
        {"Other=3", -99},
        {"; Key=3", -99},
    };
    TempDir dir;
    const std::string path = dir / "p.ini";
    for (const Case& c : cases) {
        WriteFile(path, std::string("[Sect]\n") + c.Line + "\n");
        // The file says Sect and the call says SECT, so section names match in any case, as the
        // kEy row shows for keys. A new Profile is needed per row because an object does not read
        // its file again.
        EXPECT_EQ(Profile(path).GetInt("SECT", "Key", -99), c.Expected) << c.Line;
    }
}

TEST(Profile, TheFirstMatchingSectionAndKeyCount)
{
    TempDir dir;
    const std::string path = dir / "p.ini";
    // Section B has K twice and comes back as [b], so 3 and 4 are the wrong answers a later match
    // would give. Section C has blanks inside and around the brackets, blanks around its key and
    // value, and CRLF breaks.
    WriteFile(path, "[A]\nK=1\n[B]\nK=2\nK=3\n[b]\nK=4\n  [ C ]  \r\n K = 5 \r\n");
    const Profile profile(path);
    EXPECT_EQ(profile.GetInt("A", "K", 0), 1);
    EXPECT_EQ(profile.GetInt("B", "K", 0), 2);
    EXPECT_EQ(profile.GetInt("C", "K", 0), 5);
    EXPECT_EQ(profile.GetInt("D", "K", 0), 0);
    std::string text;
    EXPECT_FALSE(profile.GetString("A", "Missing", text));
    EXPECT_EQ(Profile(dir / "none.ini").GetInt("A", "K", -1), -1);
}

// A profile that is no regular file, or is too big, reads as empty at once and is
// never written: a FIFO used to block every command, a link to /dev/zero ran out of
// memory.
TEST(Profile, OnlyARegularTextFileOfReasonableSizeIsReadOrWrittenAndARefusalSaysWhy)
{
    TempDir dir;
    const std::string fifo = dir / "fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir / "zero.ini";
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string folder = dir / "folder.ini";
    std::filesystem::create_directory(folder);
    // The key, then a comment that makes the file exactly size bytes long.
    const auto profileOfSize = [](std::size_t size) {
        // The head is 9 bytes and the final break is 1, so size - 10 letters x fill the file to
        // exactly size bytes.
        const std::string head = "[S]\nK=7\n;";
        return head + std::string(size - head.size() - 1, 'x') + "\n";
    };
    const std::string big = dir / "big.ini";
    // One byte over the bound is refused and the bound itself is accepted, so the two files pin
    // the comparison.
    WriteFile(big, profileOfSize(kMaxProfileBytes + 1));
    const std::string fits = dir / "fits.ini";
    WriteFile(fits, profileOfSize(kMaxProfileBytes));

    // Some other file given the profile's name (a program, a picture): it must not be
    // read as settings, nor rewritten.
    const std::string binary = dir / "binary.ini";
    // The length is given because a plain C string would end before the zero byte: 8 bytes of text
    // and the zero make 9. The literal is split after \x7f, or the E would be read as one more hex
    // digit.
    WriteFile(binary, std::string("[S]\nK=7\n\0\x7f" "ELF", 9));

    const struct {
        std::string Path;
        const char* Refusal;
    } refused[] = {
        {fifo, "a named pipe, not a file"},     {zero, "a device, not a file"},
        {folder, "a folder, not a file"},       {big, "larger than 1 MiB"},
        {binary, "not text (it holds a zero byte)"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Path);
        Profile profile(c.Path);
        // The large and the binary file both hold K=7, so -1 shows that nothing was parsed from
        // them, not even the part before the zero byte.
        EXPECT_EQ(profile.GetInt("S", "K", -1), -1);
        EXPECT_FALSE(profile.WriteInt("S", "K", 9));
        EXPECT_EQ(profile.Refusal(), c.Refusal);
        EXPECT_EQ(ProfileNotReadText(profile), "Profile " + c.Path + " not read: " + c.Refusal);
    }
    struct stat st {};
    // The refused writes must not have replaced anything: lstat looks at the entry itself, and the
    // sizes below show that neither file was rewritten.
    EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(zero));
    EXPECT_EQ(std::filesystem::file_size(big), kMaxProfileBytes + 1);
    EXPECT_EQ(std::filesystem::file_size(binary), 9u);

    // A missing profile is no refusal: the defaults are what a first start has.
    EXPECT_EQ(ProfileNotReadText(Profile(dir / "missing.ini")), "");
    Profile atTheBound(fits);
    EXPECT_EQ(ProfileNotReadText(atTheBound), "");
    EXPECT_EQ(atTheBound.GetInt("S", "K", -1), 7);
    // 7 becomes 8 with no change in length, so the file still sits exactly on the bound and the
    // next Profile can read it.
    EXPECT_TRUE(atTheBound.WriteInt("S", "K", 8));
    EXPECT_EQ(Profile(fits).GetInt("S", "K", -1), 8);
}

TEST(Profile, IsReadOnceAndKeepsWhatItWrote)
{
    TempDir dir;
    const std::string path = dir / "p.ini";
    WriteFile(path, "[S]\nA=1\nB=2\n");
    Profile profile(path);
    EXPECT_EQ(profile.GetInt("S", "A", -1), 1);
    WriteFile(path, "[S]\nA=5\nB=6\n"); // not read again
    EXPECT_EQ(profile.GetInt("S", "B", -1), 2);
    EXPECT_TRUE(profile.WriteInt("S", "A", 3));
    EXPECT_EQ(profile.GetInt("S", "A", -1), 3);
    // The write starts from the copy read first, so B is 2 again and the 5 and 6 put there
    // meanwhile are gone. Whoever changes the file beside a living Profile loses that change at
    // its next write.
    EXPECT_EQ(ReadFile(path), "[S]\nA=3\nB=2\n");
}

TEST(Profile, WritingChangesOneLineAndAppendsWhereNeeded)
{
    struct Case {
        const char* Name;
        std::string Before;
        std::string After;
    };
    // A new key goes right after the last key of its section, before the blank line and the
    // comment that belong to what follows. A missing final break is added only when something is
    // appended, and an appended line takes the CRLF of the file.
    const Case cases[] = {
        {"replace", "a\n[S]\nK=1\nL=2\n", "a\n[S]\nK=9\nL=2\n"},
        {"append key after the section's last key", "[S]\nL=2\n\n; next\n[T]\nK=1\n",
         "[S]\nL=2\nK=9\n\n; next\n[T]\nK=1\n"},
        {"empty section", "[S]\n[T]\n", "[S]\nK=9\n[T]\n"},
        {"append section", "[T]\nK=1", "[T]\nK=1\n[S]\nK=9\n"},
        {"new file", "", "[S]\nK=9\n"},
        {"last line without a break", "[S]\nL=2", "[S]\nL=2\nK=9\n"},
        {"replace keeps the missing break", "[S]\nK=1", "[S]\nK=9"},
        {"crlf", "[S]\r\nL=2\r\n", "[S]\r\nL=2\r\nK=9\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "p.ini";
        // An empty Before means that no file is there at all, so this row also covers creation.
        if (!c.Before.empty())
            WriteFile(path, c.Before);
        EXPECT_TRUE(Profile(path).WriteInt("S", "K", 9)) << c.Name;
        EXPECT_EQ(ReadFile(path), c.After) << c.Name;
    }
}

TEST(Profile, WritingCreatesTheDirectoryAndLeavesNoTemporaryFiles)
{
    TempDir dir;
    const std::string path = dir / "a/b/Tavlik.INI";
    ASSERT_TRUE(Profile(path).WriteString("RS-232", "PortName", "/dev/ttyUSB0"));
    // A second object adds its key to what the first one left on disk, so the section must not
    // appear twice.
    ASSERT_TRUE(Profile(path).WriteInt("RS-232", "BaudRate", -5));
    EXPECT_EQ(ReadFile(path), "[RS-232]\nPortName=/dev/ttyUSB0\nBaudRate=-5\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "a/b"))
        ++entries;
    // Only the profile itself may be left in the folder.
    EXPECT_EQ(entries, 1);
}

TEST(Profile, WritingKeepsTheFileMode)
{
    TempDir dir;
    const std::string real = dir / "real.ini";
    WriteFile(real, "[S]\nK=1\n");
    // 0600 must survive the rewrite, or private settings could become readable to other users.
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    ASSERT_TRUE(Profile(real).WriteInt("S", "K", 2));
    EXPECT_EQ(ReadFile(real), "[S]\nK=2\n");
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A planted link would choose the file the settings replace: it is read, never written
// through, whether it leads to a profile, to another file or nowhere.
TEST(Profile, ALinkIsNeverWrittenThroughAndTheRefusalSaysWhy)
{
    TempDir dir;
    const std::string real = dir / "real.ini";
    const std::string other = dir / "other.txt";
    WriteFile(real, "[S]\nK=1\n");
    WriteFile(other, "someone else's file\n");
    struct Case {
        std::string Target;
        const char* Link;
    };
    // A good target, a foreign one and a missing one are refused alike: being a link is enough,
    // whatever it leads to.
    const Case cases[] = {{real, "profile.ini"}, {other, "planted.ini"}, {dir / "none.ini", "dangling.ini"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Link);
        const std::string link = dir / c.Link;
        std::filesystem::create_symlink(c.Target, link);
        Profile profile(link);
        EXPECT_FALSE(profile.WriteInt("S", "K", 2));
        EXPECT_EQ(profile.WriteRefusal(), "a symbolic link, which is not written through");
        EXPECT_EQ(ProfileNotWrittenText(profile), "Profile " + link + " not written: a symbolic link, which is not written through");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_EQ(Profile(dir / "profile.ini").GetInt("S", "K", 0), 1) << "reading follows the link";
    EXPECT_EQ(ReadFile(real), "[S]\nK=1\n");
    EXPECT_EQ(ReadFile(other), "someone else's file\n");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
    EXPECT_EQ(Profile(real).WriteRefusal(), "");
    // A file that does not exist yet can be created, so there is nothing to report.
    EXPECT_EQ(ProfileNotWrittenText(Profile(dir / "absent.ini")), "");
}

TEST(Profile, WhatCannotBeWrittenIsRefused)
{
    TempDir dir;
    const std::string path = dir / "p.ini";
    WriteFile(path, "[S]\nK=1\n");
    Profile profile(path);
    // Such names and values would change the structure of the file: a break starts a new line, =
    // ends the key early and ] closes the section header early.
    EXPECT_FALSE(profile.WriteString("S", "K", "two\nlines"));
    EXPECT_FALSE(profile.WriteString("S", "A=B", "x"));
    EXPECT_FALSE(profile.WriteString("S]", "K", "x"));
    EXPECT_FALSE(profile.WriteString("", "K", "x"));
    EXPECT_FALSE(Profile(dir.Path()).WriteInt("S", "K", 1)) << "the path is a directory";
    EXPECT_EQ(ReadFile(path), "[S]\nK=1\n");
}

TEST(Profile, DefaultPathFollowsXdgConfigHome)
{
    // setenv may invalidate what getenv returned, so the values are copied at once and the
    // pointers serve later only to tell whether the variable was set.
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(DefaultProfilePath("Tavlik"), "/cfg/Tavlik.INI");
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(DefaultProfilePath("Tavlik"), "/home/u/.config/Tavlik.INI");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultProfilePath("tavlik-cli"), "/home/u/.config/tavlik-cli.INI");

    // No else is needed here: the variable was unset above, which is how it was if there is no old
    // value.
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

} // namespace
} // namespace tavlik::test
