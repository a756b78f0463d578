// The profile on Windows' rules: its place under %APPDATA%, backslash paths with Cyrillic
// names, a file that is read as the one looked at although Windows has no inode numbers,
// and a replace that leaves nothing beside it.

#include "support/TestFiles.h"

#include "line/Utf8Path.h"
#include "profile/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tavlik::test {
namespace {

// The folder in Windows' own form, with backslashes.
std::string WindowsFolder(const TempDir& dir)
{
    return Utf8OfPath(std::filesystem::path(dir.Path()).make_preferred());
}

TEST(ProfileOnWindows, AProfileUnderACyrillicFolderIsWrittenReadAndRewritten)
{
    TempDir dir;
    const std::string path = WindowsFolder(dir) + "\\Настройки\\Tavlik\\tavlik.INI";
    {
        Profile profile(path);
        ASSERT_TRUE(profile.WriteInt(kSettingsSection, "ComPortNumber", 7)) << path;
        ASSERT_TRUE(profile.WriteString(kSettingsSection, "PortName", "COM7"));
    }
    const Profile again(path);
    EXPECT_EQ(again.Refusal(), "") << "the file read must count as the one looked at";
    EXPECT_EQ(again.GetInt(kSettingsSection, "ComPortNumber", -1), 7);
    std::string name;
    EXPECT_TRUE(again.GetString(kSettingsSection, "PortName", name));
    EXPECT_EQ(name, "COM7");

    // Replacing an existing profile keeps its other lines and leaves no file beside it.
    WriteWholeFile(Utf8OfPath(Utf8Path(path)), "; mine\r\n[Other]\r\nX=1\r\n[RS-232]\r\nComPortNumber=7\r\n");
    Profile profile(path);
    ASSERT_TRUE(profile.WriteInt(kSettingsSection, "ComPortNumber", 12));
    const std::string written = ReadWholeFile(Utf8OfPath(Utf8Path(path)));
    EXPECT_EQ(written, "; mine\r\n[Other]\r\nX=1\r\n[RS-232]\r\nComPortNumber=12\r\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(path).parent_path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(ProfileOnWindows, WhatIsNoFileIsRefusedAndNeverRead)
{
    TempDir dir;
    const std::string folder = WindowsFolder(dir) + "\\папка";
    std::filesystem::create_directory(Utf8Path(folder));
    const Profile onFolder(folder);
    EXPECT_EQ(onFolder.Refusal(), "a folder, not a file");
    EXPECT_FALSE(Profile(folder).WriteInt(kSettingsSection, "ComPortNumber", 1));

    const Profile missing(WindowsFolder(dir) + "\\нет.INI");
    EXPECT_EQ(missing.Refusal(), "");
    EXPECT_EQ(missing.GetInt(kSettingsSection, "ComPortNumber", 5), 5);

    const std::string large = WindowsFolder(dir) + "\\large.INI";
    WriteWholeFile(large, std::string(kMaxProfileBytes + 1, 'x'));
    EXPECT_EQ(Profile(large).Refusal(), "larger than 1 MiB");
}

TEST(ProfileOnWindows, TheDefaultProfileIsTavlikINIUnderAppData)
{
    TempDir dir;
    const std::string appData = WindowsFolder(dir) + "\\Роуминг";
    const std::wstring wide = Utf8Path(appData).wstring();
    ASSERT_EQ(_wputenv_s(L"APPDATA", wide.c_str()), 0);
    EXPECT_EQ(DefaultProfilePath("tavlik"), appData + "\\Tavlik\\tavlik.INI");
}

} // namespace
} // namespace tavlik::test
