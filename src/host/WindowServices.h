#pragma once
// What the jobs and the file loaders need of the window they run in. The window
// (ui/) and the command line (cli/) each implement it.

#include <string>

namespace tavlik {

// Message box flags and answers, with the original platform's values.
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

struct FileDialogRequest {
    bool Save = false;
    std::string Title;
    std::string DefaultExtension; // added to a typed name that has none
    std::string InitialPath;      // full path or empty
    std::string Filter;           // "desc|pattern|desc|pattern||", first entry selected
    unsigned Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
};

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Modal; "\n" starts a line. Information icon only for MB_ICONINFORMATION, the
    // warning icon for everything else. Returns IDOK, IDYES or IDNO.
    virtual int MessageBox(const std::string& text, unsigned flags) = 0;
    // True with the chosen full path; false when cancelled.
    virtual bool FileDialog(const FileDialogRequest& request, std::string& chosenPath) = 0;
    // A save found its chosen path taken by now (a file or a link). True lets it
    // replace that: the window's save dialog has asked the user already. A host that
    // refuses says why itself.
    virtual bool ReplaceExistingFile(const std::string& path) = 0;

    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual void EnableItem(int id, bool enable) = 0;
    virtual void CheckItem(int id, bool checked) = 0;
    virtual bool IsItemChecked(int id) = 0;

    // LogText += text, then the panel shows the whole LogText.
    virtual void AppendLog(const std::string& text) = 0;
    virtual void ClearLog() = 0;
    // The 0..248 bar; values outside show as the nearer end.
    virtual void SetProgress(int position) = 0;
    // Lets every pending window event through without waiting for new ones.
    virtual void PumpEvents() = 0;
    // Ends the window as its exit button does.
    virtual void EndWindow() = 0;
};

} // namespace tavlik
