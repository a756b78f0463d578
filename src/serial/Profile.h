#pragma once
// The application's private INI profile, read and written key by key the way the
// original profile API does: writing changes one line and keeps every other section,
// key and comment.

#include <string>

namespace tavlik {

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

private:
    std::string path_;
};

// "<configuration directory>/<title>.INI", the directory being $XDG_CONFIG_HOME or
// ~/.config.
std::string DefaultProfilePath(const std::string& executableTitle);

} // namespace tavlik
