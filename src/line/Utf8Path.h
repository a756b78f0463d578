#pragma once
// This program's texts are UTF-8, and so are the paths in them; a path made from a
// plain string would be read in Windows' ANSI code page instead.

#include <filesystem>
#include <string>

namespace tavlik {

inline std::filesystem::path Utf8Path(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace tavlik
