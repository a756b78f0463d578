// Files on Windows' rules: paths split on either separator and after a drive, saved and
// read under Cyrillic names, replaced in one step or left alone.

#include "support/TestFiles.h"

#include "image/FileToRead.h"
#include "image/SafeSave.h"
#include "image/SplitPath.h"
#include "line/Utf8Path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace tavlik::test {
namespace {

// The tests exercise path splitting, safe saving and opening for reading against the real Windows
// file system. Read and Save wrap the stream handling, so the Cyrillic test can run as a sequence
// in which each save depends on the file left by the one before.
TEST(PathsOnWindows, APathSplitsIntoItsFolderAndName)
{
    // The separator before the name is dropped unless it is the root: "C:\\blink.hex" keeps
    // "C:\\". A bare name gets the folder ".", and a trailing separator leaves the name empty.
    const struct {
        const char* Path;
        const char* Folder;
        const char* Name;
    } cases[] = {
        {"C:\\boards\\blink.hex", "C:\\boards", "blink.hex"},
        {"C:\\blink.hex", "C:\\", "blink.hex"},
        {"C:blink.hex", "C:", "blink.hex"},
        {"d:/boards/blink.hex", "d:/boards", "blink.hex"},
        {"boards/sub\\blink.hex", "boards/sub", "blink.hex"},
        {"blink.hex", ".", "blink.hex"},
        {"\\blink.hex", "\\", "blink.hex"},
        {"\\\\server\\share\\blink.hex", "\\\\server\\share", "blink.hex"},
        {"C:\\Прошивки\\мигалка.hex", "C:\\Прошивки", "мигалка.hex"},
        {"boards\\", "boards", ""},
        {"C:", "C:", ""},
    };
    for (const auto& c : cases) {
        const PathParts parts = SplitPath(c.Path);
        EXPECT_EQ(parts.Folder, c.Folder) << c.Path;
        EXPECT_EQ(parts.Name, c.Name) << c.Path;
    }
}

std::string Read(const std::string& path)
{
    std::FILE* stream = OpenToRead(path);
    if (stream == nullptr)
        return "(not opened)";
    std::string text;
    // The character is kept as an int so that a 0xFF byte is not taken for EOF.
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        text += char(c);
    std::fclose(stream);
    return text;
}

SaveOutcome Save(const std::string& path, const std::string& text, bool mayReplace)
{
    return SaveFileSafely(
        path, [&](std::FILE* stream) { return std::fputs(text.c_str(), stream) >= 0; },
        [mayReplace] { return mayReplace; });
}

TEST(PathsOnWindows, ACyrillicFileIsSavedReplacedOrKeptAndReadBack)
{
    TempDir dir;
    // The wide literal keeps the Cyrillic name out of the narrow code page.
    const std::filesystem::path folder = std::filesystem::path(dir.Path()).make_preferred() / L"Прошивки";
    std::filesystem::create_directory(folder);
    const std::string path = Utf8OfPath(folder) + "\\мигалка.hex";

    // Line ends translated by only one of saving and reading would make the texts differ.
    ASSERT_EQ(Save(path, ":00000001FF\r\n", false), SaveOutcome::Saved);
    EXPECT_EQ(Read(path), ":00000001FF\r\n");
    EXPECT_EQ(Save(path, "second\n", false), SaveOutcome::NameTaken);
    EXPECT_EQ(Read(path), ":00000001FF\r\n");
    ASSERT_EQ(Save(path, "second\n", true), SaveOutcome::Saved);
    EXPECT_EQ(Read(path), "second\n");
    // Three saves, one of them refused, must leave a single file.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << "no temporary file stays beside the saved one";

    EXPECT_EQ(SavePathProblem(path), "");
    EXPECT_NE(SavePathProblem(Utf8OfPath(folder)), "");
    EXPECT_NE(SavePathProblem(Utf8OfPath(folder) + "\\нет\\x.hex"), "");
    int failure = 0;
    // Both callbacks agree, so the failure can only come from the folder that was never created.
    EXPECT_EQ(SaveFileSafely(
                  Utf8OfPath(folder) + "\\нет\\x.hex", [](std::FILE*) { return true; }, [] { return true; }, &failure),
              SaveOutcome::OpenFailed);
    EXPECT_NE(failure, 0);
}

TEST(PathsOnWindows, ADeviceNameIsNeverOpenedAsAFile)
{
    // NUL exists on any Windows machine, so its null result does not hinge on a missing device, as
    // COM9's might.
    for (const char* device : {"NUL", "\\\\.\\COM9", "COM9"})
        EXPECT_EQ(OpenToRead(device), nullptr) << device;
}

} // namespace
} // namespace tavlik::test
