#include "profile/Profile.h"

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavlik {
namespace {

using IniText = Profile::Text;
using State = Profile::State;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// "[name]" gives name; false for any other line.
bool SectionOf(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.empty() || t.front() != '[')
        return false;
    const std::size_t close = t.find(']');
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// "key=value" gives both, trimmed; false for comments, sections and other lines.
bool KeyOf(const std::string& line, std::string& key, std::string& value)
{
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// Where a key is, or would go. The first section of the name counts, and in it the
// first line of the key.
struct KeyPlace {
    long SectionLine = -1;
    long KeyLine = -1;
    long LastKeyLine = -1; // the header when the section has no keys
    std::string Value;
};

KeyPlace Find(const IniText& ini, const std::string& section, const std::string& key)
{
    KeyPlace place;
    for (std::size_t i = 0; i < ini.Lines.size(); ++i) {
        std::string name;
        std::string k;
        std::string v;
        if (SectionOf(ini.Lines[i], name)) {
            if (place.SectionLine >= 0)
                break;
            if (SameName(name, section))
                place.SectionLine = place.LastKeyLine = long(i);
        } else if (place.SectionLine >= 0 && KeyOf(ini.Lines[i], k, v)) {
            place.LastKeyLine = long(i);
            if (SameName(k, key)) {
                place.KeyLine = long(i);
                place.Value = v;
                break;
            }
        }
    }
    return place;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

constexpr const char* kTooLarge = "larger than 1 MiB";

// Why what stat describes is no profile to read; empty when it is one.
std::string WhyUnusable(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return "a folder, not a file";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device, not a file";
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (std::uint64_t(st.st_size) > kMaxProfileBytes)
        return kTooLarge;
    return {};
}

// The whole file, when it is a usable profile; else why not in refusal (empty for a
// missing file). A FIFO, a device or a directory is never opened (opening a serial
// device may reset a board); the open of what stat called a regular file does not
// block, and fstat confirms it is still that file.
State ReadContent(const std::string& path, std::string& content, std::string& refusal)
{
    const auto refuse = [&refusal](std::string why) {
        refusal = std::move(why);
        return State::Unusable;
    };
    struct stat named {};
    if (stat(path.c_str(), &named) != 0)
        return errno == ENOENT ? State::Missing : refuse(std::strerror(errno));
    if (std::string why = WhyUnusable(named); !why.empty())
        return refuse(std::move(why));
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? State::Missing : refuse(std::strerror(errno));
    struct stat opened {};
    std::string why = fstat(fd, &opened) != 0 ? std::strerror(errno) : WhyUnusable(opened);
    if (why.empty() && !SameFile(named, opened))
        why = "replaced while it was read";
    char buffer[4096];
    while (why.empty()) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0)
            why = std::strerror(errno);
        else if (content.size() + std::size_t(n) > kMaxProfileBytes) // grew since fstat
            why = kTooLarge;
        else
            content.append(buffer, std::size_t(n));
    }
    close(fd);
    // A zero byte is in no text: this is some other file, which must not be rewritten.
    if (why.empty() && content.find('\0') != std::string::npos)
        why = "not text (it holds a zero byte)";
    return why.empty() ? State::Read : refuse(std::move(why));
}

State ReadIni(const std::string& path, IniText& ini, std::string& refusal)
{
    ini = IniText();
    std::string content;
    const State result = ReadContent(path, content, refusal);
    if (result != State::Read)
        return result;

    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t nl = content.find('\n', start);
        if (nl == std::string::npos) {
            ini.Lines.push_back(content.substr(start));
            ini.EndsWithNewline = false;
            break;
        }
        ini.Lines.push_back(content.substr(start, nl - start));
        start = nl + 1;
    }
    if (!ini.Lines.empty() && ini.EndsWithNewline && !ini.Lines.front().empty() &&
        ini.Lines.front().back() == '\r')
        ini.Eol = "\r\n";
    return State::Read;
}

std::string Join(const IniText& ini)
{
    std::string content;
    for (std::size_t i = 0; i < ini.Lines.size(); ++i) {
        content += ini.Lines[i];
        if (i + 1 < ini.Lines.size() || ini.EndsWithNewline)
            content += '\n';
    }
    return content;
}

bool WriteAll(int fd, const std::string& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Writes a temporary file beside the profile and renames it over the original, so
// that a crash leaves either the old or the new file, never half of one.
bool ReplaceFile(const std::string& profilePath, const std::string& content)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = profilePath;
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(directory, ec);
    if (ec)
        return false;

    std::string tempName = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat old {};
    const mode_t mode = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tempName.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(tempName.c_str());
    return ok;
}

// Why the profile's name is no place to write to; empty when it is. A link is never
// written through: whoever planted it would choose the file that the settings replace
// (under sudo -E, any file of the machine's).
std::string WhyNotWritable(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return "a symbolic link, which is not written through";
    return {};
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

int ParseProfileInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Unsigned arithmetic wraps on overflow instead of being undefined.
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = Lower(text[i]);
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else
            break;
        value = value * base + digit;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

std::string Unquote(const std::string& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

const Profile::Text& Profile::Contents() const
{
    if (state_ == State::NotRead)
        state_ = path_.empty() ? State::Unusable : ReadIni(path_, text_, refusal_);
    return text_;
}

const std::string& Profile::Refusal() const
{
    Contents();
    return refusal_;
}

const std::string& Profile::WriteRefusal() const
{
    writeRefusal_ = path_.empty() ? std::string() : WhyNotWritable(path_);
    return writeRefusal_;
}

std::string ProfileNotWrittenText(const Profile& profile)
{
    const std::string& refusal = profile.WriteRefusal();
    return refusal.empty() ? refusal : "Profile " + profile.Path() + " not written: " + refusal;
}

bool Profile::Exists() const
{
    Contents();
    return state_ == State::Read;
}

std::string ProfileNotReadText(const Profile& profile)
{
    const std::string& refusal = profile.Refusal();
    return refusal.empty() ? refusal : "Profile " + profile.Path() + " not read: " + refusal;
}

bool Profile::GetString(const std::string& section, const std::string& key, std::string& value) const
{
    const KeyPlace place = Find(Contents(), section, key);
    if (place.KeyLine < 0)
        return false;
    value = Unquote(place.Value);
    return true;
}

int Profile::GetInt(const std::string& section, const std::string& key, int fallback) const
{
    std::string value;
    if (!GetString(section, key, value))
        return fallback;
    value = Trim(value);
    if (value.empty())
        return fallback;
    return ParseProfileInt(value);
}

bool Profile::WriteInt(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool Profile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    if (path_.empty() || section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || section.find(']') != std::string::npos || key.find('=') != std::string::npos)
        return false;
    // What could not be read is not replaced: it may be someone else's, or too big.
    IniText ini = Contents();
    if (state_ == State::Unusable)
        return false;
    if (writeRefusal_ = WhyNotWritable(path_); !writeRefusal_.empty())
        return false;

    const KeyPlace place = Find(ini, section, key);
    if (place.KeyLine >= 0) {
        std::string& line = ini.Lines[std::size_t(place.KeyLine)];
        const bool cr = !line.empty() && line.back() == '\r';
        const std::string written = key + "=" + value + (cr ? "\r" : "");
        if (line == written)
            return true; // already so: the file stays untouched
        line = written;
    } else {
        const std::string cr = ini.Eol == "\r\n" ? "\r" : "";
        if (place.SectionLine >= 0) {
            const auto at = ini.Lines.begin() + place.LastKeyLine + 1;
            if (at == ini.Lines.end())
                ini.EndsWithNewline = true;
            ini.Lines.insert(at, key + "=" + value + cr);
        } else {
            ini.Lines.push_back("[" + section + "]" + cr);
            ini.Lines.push_back(key + "=" + value + cr);
            ini.EndsWithNewline = true;
        }
    }
    if (!ReplaceFile(path_, Join(ini)))
        return false;
    text_ = std::move(ini);
    state_ = State::Read;
    return true;
}

std::string DefaultProfilePath(const std::string& executableTitle)
{
    std::string directory;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        directory = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        directory = std::string(home ? home : ".") + "/.config";
    }
    return directory + "/" + executableTitle + ".INI";
}

} // namespace tavlik
