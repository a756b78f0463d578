// Output files: written aside, then moved into place; never half written, never
// replacing what they may not, never writing through a link.

#include "image/SafeSave.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavlik::test {
namespace {

namespace fs = std::filesystem;

// What stands at the target's name before the save.
enum class AtName { Nothing, File, LinkToFile, DanglingLink, Folder, Pipe, LinkToPipe, LinkToFolder };

// Sets up path as the case wants it. What a link leads to gets a fixed name beside it: "victim",
// "pipe", "folder", or "nowhere", which is not created. The function returns void because
// ASSERT_EQ needs that; a failed ASSERT ends only Plant, not the test that called it.
void Plant(AtName what, const TempDir& dir, const std::string& path)
{
    switch (what) {
    case AtName::Nothing: break;
    case AtName::File: WriteWholeFile(path, "old"); break;
    case AtName::LinkToFile:
        WriteWholeFile(dir.File("victim"), "victim");
        fs::create_symlink(dir.File("victim"), path);
        break;
    case AtName::DanglingLink: fs::create_symlink(dir.File("nowhere"), path); break;
    case AtName::Folder: fs::create_directory(path); break;
    case AtName::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    // As /dev/stdout leads to a pipe or a terminal, a /dev/serial/by-id name to a device.
    case AtName::LinkToPipe:
        ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
        fs::create_symlink(dir.File("pipe"), path);
        break;
    case AtName::LinkToFolder:
        fs::create_directory(dir.File("folder"));
        fs::create_symlink(dir.File("folder"), path);
        break;
    }
}

// Nothing of a save is left beside the target.
std::vector<std::string> Leftovers(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        // rfind with position 0 matches only at the start of the name. The prefix has to be the
        // one the save gives its temporary files; with a different one this list would stay empty
        // and the checks on it would prove nothing.
        if (entry.path().filename().string().rfind(".tavlik-save-", 0) == 0)
            names.push_back(entry.path().filename().string());
    }
    return names;
}

bool WriteNew(std::FILE* stream)
{
    // fputs returns a negative value on error, so the result says whether the write was accepted.
    return std::fputs("new", stream) >= 0;
}

struct SaveCase {
    AtName Before;
    // The answer given if the save asks. With a free name it makes no difference, as the first two
    // cases show.
    bool MayReplace;
    SaveOutcome Outcome;
    bool Asked;          // whether the save asked about replacing
    fs::file_type After; // what stands at the name afterwards (never followed)
    const char* Text;    // what the name reads, for a file or link to one
};

TEST(SaveFileSafely, ReplacesOnlyWhatItMayAndNeverWritesThroughALink)
{
    using enum AtName;
    // A free name is saved without a question. For each taken one the question comes first: a no
    // gives NameTaken, whatever stands there, and a yes replaces files and links to files or to
    // nothing. Folders, pipes and links to them end in OpenFailed even after a yes and stay in
    // place.
    const SaveCase cases[] = {
        {Nothing, false, SaveOutcome::Saved, false, fs::file_type::regular, "new"},
        {Nothing, true, SaveOutcome::Saved, false, fs::file_type::regular, "new"},
        {File, false, SaveOutcome::NameTaken, true, fs::file_type::regular, "old"},
        {File, true, SaveOutcome::Saved, true, fs::file_type::regular, "new"},
        {LinkToFile, false, SaveOutcome::NameTaken, true, fs::file_type::symlink, "victim"},
        {LinkToFile, true, SaveOutcome::Saved, true, fs::file_type::regular, "new"},
        {DanglingLink, false, SaveOutcome::NameTaken, true, fs::file_type::symlink, nullptr},
        {DanglingLink, true, SaveOutcome::Saved, true, fs::file_type::regular, "new"},
        {Folder, false, SaveOutcome::NameTaken, true, fs::file_type::directory, nullptr},
        {Folder, true, SaveOutcome::OpenFailed, true, fs::file_type::directory, nullptr},
        {Pipe, true, SaveOutcome::OpenFailed, true, fs::file_type::fifo, nullptr},
        {LinkToPipe, true, SaveOutcome::OpenFailed, true, fs::file_type::symlink, nullptr},
        {LinkToFolder, true, SaveOutcome::OpenFailed, true, fs::file_type::symlink, nullptr},
    };
    for (const SaveCase& c : cases) {
        // One number for each pair of state and answer: LinkToFile with true is 2 * 2 + 1 = 5.
        SCOPED_TRACE(int(c.Before) * 2 + c.MayReplace);
        TempDir dir;
        const std::string path = dir.File("out.hex");
        Plant(c.Before, dir, path);
        int asked = 0;
        const SaveOutcome outcome = SaveFileSafely(path, WriteNew, [&] {
            // Counted, not just noted, so that asking twice would fail as well.
            ++asked;
            return c.MayReplace;
        });
        EXPECT_EQ(outcome, c.Outcome);
        EXPECT_EQ(asked, c.Asked ? 1 : 0);
        // symlink_status looks at the name itself. status would follow a link and report a regular
        // file for LinkToFile, whether or not the link had been replaced.
        EXPECT_EQ(fs::symlink_status(path).type(), c.After);
        // Text is null for folders, pipes and dangling links. There is no file to read there, and
        // opening a pipe that has no writer can block.
        if (c.Text != nullptr) {
            EXPECT_EQ(ReadWholeFile(path), c.Text);
        }
        // Holds for both answers: a yes replaces the link, not the file it leads to.
        if (c.Before == LinkToFile) {
            EXPECT_EQ(ReadWholeFile(dir.File("victim")), "victim");
        }
        // Writing through the dangling link would have created this file.
        if (c.Before == DanglingLink) {
            EXPECT_FALSE(fs::exists(dir.File("nowhere")));
        }
        EXPECT_TRUE(Leftovers(dir).empty());
    }
}

TEST(SaveFileSafely, AFailedWriteLeavesNoFileAndTheOldOneAlone)
{
    for (const AtName before : {AtName::Nothing, AtName::File}) {
        TempDir dir;
        const std::string path = dir.File("out.hex");
        Plant(before, dir, path);
        // Writes one whole record and then reports failure, so there is real output that must not
        // reach the target's name.
        const auto halfThenFail = [](std::FILE* stream) {
            std::fputs(":020000020000FC\n", stream);
            return false;
        };
        EXPECT_EQ(SaveFileSafely(path, halfThenFail, [] { return true; }), SaveOutcome::WriteFailed);
        if (before == AtName::File) {
            EXPECT_EQ(ReadWholeFile(path), "old");
        } else {
            // Asks about the name itself, so even a dangling link left there would count as
            // existing.
            EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        }
        EXPECT_TRUE(Leftovers(dir).empty());
    }
}

TEST(SaveFileSafely, TheFileGetsTheModeThatTheUmaskLeaves)
{
    TempDir dir;
    // New files start from 0666, and the umask 027 takes away group write and all rights of
    // others: 0666 & ~027 = 0640. The umask belongs to the whole process, so it is put back before
    // the first ASSERT that could leave the test.
    const mode_t before = ::umask(027);
    const SaveOutcome outcome = SaveFileSafely(dir.File("out.hex"), WriteNew, [] { return false; });
    ::umask(before);
    ASSERT_EQ(outcome, SaveOutcome::Saved);
    struct stat status;
    ASSERT_EQ(::stat(dir.File("out.hex").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

using MoveRoutine = int (*)(const std::string&, const std::string&);

// Both routines return 0 or an errno value and must behave alike. A plain rename() would silently
// replace the target; here a taken name, even a dangling link, has to give EEXIST.
TEST(SaveFileSafely, BothWaysOfMovingIntoPlaceRefuseATakenName)
{
    const struct {
        const char* Name;
        MoveRoutine Move;
    } routines[] = {{"no-replace rename", RenameWithoutReplacing}, {"link, then unlink", LinkThenUnlink}};
    for (const auto& routine : routines) {
        for (const AtName before : {AtName::Nothing, AtName::File, AtName::LinkToFile, AtName::DanglingLink}) {
            SCOPED_TRACE(std::string(routine.Name) + " " + std::to_string(int(before)));
            TempDir dir;
            const std::string from = dir.File("from");
            const std::string to = dir.File("to");
            WriteWholeFile(from, "new");
            Plant(before, dir, to);
            const int error = routine.Move(from, to);
            if (before == AtName::Nothing) {
                EXPECT_EQ(error, 0);
                EXPECT_EQ(ReadWholeFile(to), "new");
                // After a move the old name is gone. For LinkThenUnlink this shows that the second
                // step was done.
                EXPECT_FALSE(fs::exists(from));
            } else {
                EXPECT_EQ(error, EEXIST);
                // After a refusal the source must still be there with its content, so the caller
                // can try something else or remove it.
                EXPECT_EQ(ReadWholeFile(from), "new");
                EXPECT_EQ(fs::symlink_status(to).type(),
                          before == AtName::File ? fs::file_type::regular : fs::file_type::symlink);
                if (before == AtName::File) {
                    EXPECT_EQ(ReadWholeFile(to), "old");
                }
            }
            if (before == AtName::LinkToFile) {
                EXPECT_EQ(ReadWholeFile(dir.File("victim")), "victim");
            }
        }
    }
}

// SavePathProblem answers with an empty string when a file can be made at the path, otherwise with
// the reason as text. Links are judged by what they lead to: one to a pipe or a folder is refused,
// one to a regular file is accepted.
TEST(SavePathProblem, NamesWhyAFileCannotBeMadeThere)
{
    TempDir dir;
    WriteWholeFile(dir.File("plain"), "x");
    fs::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    WriteWholeFile(dir.File("existing.hex"), "old");
    fs::create_symlink(dir.File("pipe"), dir.File("link-to-pipe"));
    fs::create_symlink(dir.File("folder"), dir.File("link-to-folder"));
    fs::create_symlink(dir.File("existing.hex"), dir.File("link-to-file"));
    // The over-long name has 304 characters, more than the 255 that common Linux file systems
    // allow for one name.
    const struct {
        std::string Path;
        std::string Problem;
    } cases[] = {
        {dir.File("new.hex"), ""},
        {dir.File("existing.hex"), ""}, // replacing it is the caller's question
        {dir.File("missing/new.hex"), "No such file or directory"},
        {dir.File("plain/new.hex"), "Not a directory"},
        {dir.File(std::string(300, 'n') + ".hex"), "File name too long"},
        {dir.File("folder"), "Is a directory"},
        {dir.File("folder/"), "Is a directory"},
        {dir.File("pipe"), "not a regular file"},
        {dir.File("link-to-pipe"), "not a regular file"},
        {dir.File("link-to-folder"), "Is a directory"},
        {dir.File("link-to-file"), ""}, // the link is replaced, its file left alone
    };
    for (const auto& c : cases) {
        // Cut to 80 characters so that the over-long name does not flood the message.
        SCOPED_TRACE(c.Path.substr(0, 80));
        EXPECT_EQ(SavePathProblem(c.Path), c.Problem);
    }
    if (::geteuid() != 0) { // root writes anywhere
        fs::create_directory(dir.File("locked"));
        // Read and search but no write permission, so the folder can be looked into while no file
        // can be made in it.
        fs::permissions(dir.File("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(SavePathProblem(dir.File("locked/new.hex")), "Permission denied");
    }
    // Asking must not change anything: no temporary file stays in the folder and existing.hex
    // keeps its text. Leftovers looks at this folder only, not into those below it.
    EXPECT_TRUE(Leftovers(dir).empty());
    EXPECT_EQ(ReadWholeFile(dir.File("existing.hex")), "old");
}

} // namespace
} // namespace tavlik::test
