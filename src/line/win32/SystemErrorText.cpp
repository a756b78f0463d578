#include "line/SystemErrorText.h"

#include "line/win32/WideText.h"

#include <windows.h>

namespace tavlik {

std::string SystemErrorText(int code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                        nullptr, DWORD(code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr)
        LocalFree(text);
    while (!wide.empty() && (wide.back() == L' ' || wide.back() == L'.' || wide.back() == L'\r' || wide.back() == L'\n'))
        wide.pop_back();
    if (wide.empty())
        return "system error " + std::to_string(code);
    return Utf8FromWide(wide);
}

} // namespace tavlik
