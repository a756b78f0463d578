#pragma once
// The job events of the command line: the log goes to stdout, what only the window
// would show in a box goes nowhere or to stderr, the one question is answered by
// --yes, and a file is never asked for: the command gives its FILE.

#include "cli/ProgressLine.h"
#include "host/JobEvents.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace tavlik::cli {

// text with every "\r\n" made "\n" and a final "\n" added when missing; empty stays empty.
std::string ConsoleLines(const std::string& text);

class ConsoleEvents final : public JobEvents {
public:
    // The progress goes to progress (RunOutput draws it); none when it is empty.
    ConsoleEvents(std::ostream& out, std::ostream& err, bool answerYes, ProgressHook progress = {});

    // Why the current command may not replace an existing file, shown when a save finds
    // its name taken; empty lets it replace (--force).
    void SetReplaceRefusal(const std::string& refusal) { replaceRefusal_ = refusal; }
    // Runs between the units of a job.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
    // What the last comparison counted since the last call, and forgets it.
    std::optional<int> TakeMismatches() { return std::exchange(mismatches_, std::nullopt); }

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

    void UnitDone(const JobProgress& progress) override;
    void AllUnitsDone() override;
    void Log(const std::string& text) override { Print(text); }
    // The log line, after what the window shows in the log's place (the fuse report);
    // the box's text is the log line's too, so it is not written twice.
    void Result(const JobResult& result) override;
    bool Ask(const std::string& question) override;
    // Never asked while the commands give their files; a cancel otherwise.
    bool ChoosePath(const FileDialogRequest&, std::string&) override { return false; }
    bool ReplaceExistingFile(const std::string& path) override;
    void InputOpened(InputFile, const std::string&) override {}
    void InputLoaded(InputFile, bool) override {}

private:
    std::ostream& out_;
    std::ostream& err_;
    ProgressHook progress_;
    int position_ = 0; // of the last unit done
    bool answerYes_;
    std::string replaceRefusal_;
    std::function<void()> pump_;
    std::optional<int> mismatches_;
    bool jobMuted_ = false;
};

} // namespace tavlik::cli
