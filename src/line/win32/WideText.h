#pragma once
// Windows' wide texts and this program's UTF-8 texts, both ways.

#include <string>

namespace tavlik {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

} // namespace tavlik
