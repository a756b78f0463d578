#pragma once
// This program's texts are UTF-8, and so are the paths in them; a path made from a
// plain string would be read in Windows' ANSI code page instead. Neither way throws: on
// Windows a byte that is no UTF-8 becomes U+FFFD, a name no file can have.

#include <filesystem>
#include <string>

namespace tavlik {

std::filesystem::path Utf8Path(const std::string& text);
std::string Utf8OfPath(const std::filesystem::path& path);

} // namespace tavlik
