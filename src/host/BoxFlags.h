#pragma once
// The values of Win32's MessageBox flags and answers and its file dialogs, which the
// jobs' reports and the window share: which icon a box shows, its buttons, its
// answers.

namespace tavlik {

// Message box flags and answers.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// File dialog flags.
constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
constexpr unsigned OFN_EXPLORER = 0x80000;

} // namespace tavlik
