#include "line/win32/DeviceNames.h"

#include <cwctype>

namespace tavlik {

bool IsDeviceName(const std::wstring& path)
{
    if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"//./", 0) == 0)
        return true;
    const std::size_t separator = path.find_last_of(L"\\/:");
    std::wstring name = path.substr(separator == std::wstring::npos ? 0 : separator + 1);
    // "nul.txt" and "NUL  " are NUL as well.
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ')
        name.pop_back();
    for (wchar_t& c : name)
        c = wchar_t(std::towupper(c));
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" ||
        name == L"CONOUT$")
        return true;
    return name.size() == 4 && (name.rfind(L"COM", 0) == 0 || name.rfind(L"LPT", 0) == 0) && name[3] >= L'1' &&
           name[3] <= L'9';
}

} // namespace tavlik
