#pragma once
// The application's private INI profile, read and written key by key the way the
// original profile API does: writing changes one line and keeps every other section,
// key and comment.

#include <cstddef>
#include <string>
#include <vector>

namespace tavlik {

// A profile larger than this is not read (and so not written either): the six keys
// take a few hundred bytes, and a huge file would only cost time and memory.
constexpr std::size_t kMaxProfileBytes = 1 << 20;

// The one section that holds the port's and the window's settings.
constexpr const char* kSettingsSection = "RS-232";

// The file is read once, on the first access, and only when it is a regular text file
// (after following links; no zero byte) of at most kMaxProfileBytes; the open cannot
// block. Anything else reads as an empty profile and is never written.
class Profile {
public:
    explicit Profile(std::string path) : path_(std::move(path)) {}

    // The integer under section/key, or fallback when the file, section or key is
    // missing or empty. Leading blanks, an optional sign, then decimal digits (or hex
    // after "0x") up to the first other character; no digits gives 0.
    int GetInt(const std::string& section, const std::string& key, int fallback) const;
    // The text under section/key; false when absent.
    bool GetString(const std::string& section, const std::string& key, std::string& value) const;

    // Creates the file and its directory as needed. False when it cannot be written.
    bool WriteInt(const std::string& section, const std::string& key, int value);
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);

    const std::string& Path() const { return path_; }
    // Why the file was not read ("a named pipe, not a file", "larger than 1 MiB", the
    // system's reason); empty when it was read or does not exist. Reads it first.
    const std::string& Refusal() const;
    // Why the file would not be written ("a symbolic link, which is not written
    // through"); empty when it would. Looks again at each call.
    const std::string& WriteRefusal() const;
    // The file was there and read. Reads it first.
    bool Exists() const;

    // The file split into lines, each without its '\n' (a '\r' before it stays, so that
    // untouched lines are written back exactly).
    struct Text {
        std::vector<std::string> Lines;
        bool EndsWithNewline = true;
        std::string Eol = "\n";
    };
    enum class State { NotRead, Read, Missing, Unusable };

private:
    const Text& Contents() const;

    std::string path_;
    mutable State state_ = State::NotRead;
    mutable Text text_;
    mutable std::string refusal_;
    mutable std::string writeRefusal_;
};

// "Profile PATH not read: REASON" for a profile that exists but was refused; empty
// otherwise. One line for the user, who would else wonder why the port is COM1.
std::string ProfileNotReadText(const Profile& profile);

// "Profile PATH not written: REASON" for a profile that writing refuses; empty
// otherwise.
std::string ProfileNotWrittenText(const Profile& profile);

// "<configuration directory>/<title>.INI", the directory being $XDG_CONFIG_HOME or
// ~/.config.
std::string DefaultProfilePath(const std::string& executableTitle);

} // namespace tavlik
