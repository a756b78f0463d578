#include "line/Utf8Path.h"

#include "line/win32/WideText.h"

namespace tavlik {

std::filesystem::path Utf8Path(const std::string& text) { return std::filesystem::path(WideFromUtf8(text)); }
std::string Utf8OfPath(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

} // namespace tavlik
