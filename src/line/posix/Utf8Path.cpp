#include "line/Utf8Path.h"

namespace tavlik {

// A POSIX path is its bytes.
std::filesystem::path Utf8Path(const std::string& text) { return std::filesystem::path(text); }
std::string Utf8OfPath(const std::filesystem::path& path) { return path.string(); }

} // namespace tavlik
