#pragma once
// The window services of the command line: the log goes to stdout, what only a
// message box would show goes to stderr, and the file dialogs and the write-lock
// boxes answer from the command being run.

#include "cli/ProgressLine.h"
#include "host/WindowServices.h"

#include <array>
#include <functional>
#include <ostream>
#include <string>

namespace tavlik::cli {

// text with every "\r\n" made "\n" and a final "\n" added when missing; empty stays empty.
std::string ConsoleLines(const std::string& text);

class ConsoleWindow final : public WindowServices {
public:
    // A progress hook, when given, takes the progress instead of a line on err.
    ConsoleWindow(std::ostream& out, std::ostream& err, bool showProgress, bool answerYes,
                  ProgressHook progressHook = {});

    // What the file dialogs return while the current command runs (empty: cancel).
    void SetCommandFile(const std::string& path) { commandFile_ = path; }
    // Why the current command may not replace an existing file, shown when a save finds
    // its name taken; empty lets it replace (--force).
    void SetReplaceRefusal(const std::string& refusal) { replaceRefusal_ = refusal; }
    // What IsItemChecked answers for boxes 1019..1022 while the current command runs.
    void SetLockBoxes(const std::array<bool, 4>& ticked) { lockBoxes_ = ticked; }

    // Reports that the window shows only in a message box (the purge report, the
    // port's report) and the command line's own errors.
    void Report(const std::string& text);
    // A line of the command line's own output (the port listing).
    void Print(const std::string& text);
    // From now until Unmute, what the running job says is dropped: after a stop signal
    // the port is closed under it, and its failures are ours, not the device's. A
    // question is answered No.
    void MuteJob() { jobMuted_ = true; }
    void Unmute() { jobMuted_ = false; }
    // Flushes stdout and tells whether a write to it has failed (a closed pipe, a full
    // disk): what the run reports no longer reaches its reader.
    bool OutputLost();

    int MessageBox(const std::string& text, unsigned flags) override;
    bool FileDialog(const FileDialogRequest& request, std::string& chosenPath) override;
    bool ReplaceExistingFile(const std::string& path) override;
    void SetItemText(int id, const std::string& text) override;
    void EnableItem(int id, bool enable) override {}
    void CheckItem(int id, bool checked) override {}
    bool IsItemChecked(int id) override;
    void AppendLog(const std::string& text) override;
    void ClearLog() override {}
    void SetProgress(int position) override
    {
        if (!jobMuted_)
            progress_.SetPosition(position);
    }
    // Runs between the units of a job.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
    void PumpEvents() override
    {
        if (pump_)
            pump_();
    }
    // The command line has no window to close: a started program just ends the command
    // with its success report.
    void EndWindow() override {}

private:
    std::ostream& out_;
    std::ostream& err_;
    ProgressLine progress_;
    bool answerYes_;
    std::string commandFile_;
    std::string replaceRefusal_;
    std::array<bool, 4> lockBoxes_{};
    std::function<void()> pump_;
    bool jobMuted_ = false;
};

} // namespace tavlik::cli
