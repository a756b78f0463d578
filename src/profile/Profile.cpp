#include "profile/Profile.h"

#include "profile/ProfileFile.h"

#include <cstdint>
#include <cstdlib>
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

State ReadIni(const std::string& path, IniText& ini, std::string& refusal)
{
    ini = IniText();
    std::string content;
    const State result = ReadProfileFile(path, content, refusal);
    if (result != State::Read)
        return result;
    // A zero byte is in no text: this is some other file, which must not be rewritten.
    if (content.find('\0') != std::string::npos) {
        refusal = "not text (it holds a zero byte)";
        return State::Unusable;
    }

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
    if (!ReplaceProfileFile(path_, Join(ini)))
        return false;
    text_ = std::move(ini);
    state_ = State::Read;
    return true;
}

} // namespace tavlik
