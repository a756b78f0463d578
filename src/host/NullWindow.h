#pragma once
// The window services of a job that nobody watches: boxes answer OK, dialogs are
// cancelled, and everything shown goes nowhere. For the benchmark and other hosts
// without a user; derive to keep what matters (the log, say).

#include "host/WindowServices.h"

namespace tavlik {

class NullWindow : public WindowServices {
public:
    int MessageBox(const std::string&, unsigned) override { return IDOK; }
    bool FileDialog(const FileDialogRequest&, std::string&) override { return false; }
    bool ReplaceExistingFile(const std::string&) override { return false; }
    void SetItemText(int, const std::string&) override {}
    void EnableItem(int, bool) override {}
    void CheckItem(int, bool) override {}
    bool IsItemChecked(int) override { return false; }
    void AppendLog(const std::string&) override {}
    void ClearLog() override {}
    void SetProgress(int) override {}
    void PumpEvents() override {}
    void EndWindow() override {}
};

} // namespace tavlik
