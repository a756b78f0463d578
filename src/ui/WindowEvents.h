#pragma once
// What the main window does with each job event: its boxes, log, progress bar and
// percent label, lock boxes, file boxes and job buttons, and the questions and file
// dialogs a job asks for. Written once, on any Window that offers the main window's
// services (SetProgress, SetItemText, PumpEvents, AppendLog, CheckItem, EnableItem,
// MessageBox, FileDialog, EndWindow, Mode, and the notes NoteUnitDone, NoteResult and
// NoteSavePath that keep the window's status bar): JobWindow runs it on the window, and the tests'
// recording window on its records, so that the job tests see what the window shows.
// Shown puts a job's text into the window's language. No Qt here.

#include "bootloader/LockBits.h"
#include "host/JobEvents.h"
#include "ui/ControlIds.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tavlik {

template <class Window, std::string (*Shown)(const std::string&)>
class WindowEvents : public JobEvents {
public:
    explicit WindowEvents(Window& window) : window_(window) {}

    void UnitDone(const JobProgress& progress) override
    {
        window_.SetProgress(BarPosition(progress));
        window_.SetItemText(IDC_PERCENT, PercentLabel(Percent(progress)));
        window_.NoteUnitDone(progress);
        window_.PumpEvents();
    }
    void AllUnitsDone() override { window_.SetItemText(IDC_PERCENT, kAllDoneLabel); }
    void Log(const std::string& text) override { window_.AppendLog(Shown(text)); }
    void Result(const JobResult& result) override
    {
        window_.NoteResult(result);
        if (result.Versions)
            versions_ = result.Versions;
        if (result.Fuses) {
            const auto programmed = ProgrammedLockBits((*result.Fuses)[1]);
            for (std::size_t i = 0; i < programmed.size(); ++i)
                window_.CheckItem(kLockBoxIds[i], programmed[i]);
        }
        // In the panel only: the log line below puts the log back in its place. With the
        // opt-in the report stays, in the log.
        if (!result.Shown.empty()) {
            if (window_.Mode().KeepDeviceReports)
                window_.AppendLog(Shown(result.Shown));
            else
                window_.SetItemText(IDC_LOG, Shown(result.Shown));
        }
        if (!result.BoxText.empty())
            window_.MessageBox(Shown(result.BoxText), result.BoxFlags);
        if (!result.LogLine.empty())
            window_.AppendLog(Shown(result.LogLine));
        if (result.ProgramStarted)
            window_.EndWindow();
    }
    // Asked without an icon flag; the window shows its warning icon for it.
    bool Ask(const std::string& question) override { return window_.MessageBox(Shown(question), MB_YESNO) == IDYES; }
    bool ChoosePath(const FileDialogRequest& request, std::string& path) override
    {
        FileDialogRequest shown = request;
        shown.Title = Shown(request.Title);
        shown.Filter = Shown(request.Filter);
        if (!window_.FileDialog(shown, path))
            return false;
        if (request.Save)
            window_.NoteSavePath(path);
        return true;
    }
    // The save dialog has asked before it returned an existing name.
    bool ReplaceExistingFile(const std::string&) override { return true; }
    void InputOpened(InputFile file, const std::string& path) override
    {
        window_.SetItemText(file == InputFile::Program ? IDC_PROGRAM_PATH : IDC_EEPROM_PATH, path);
    }
    void InputLoaded(InputFile file, bool loaded) override
    {
        const bool program = file == InputFile::Program;
        window_.EnableItem(program ? IDC_WRITE_PROGRAM : IDC_WRITE_EEPROM, loaded);
        window_.EnableItem(program ? IDC_VERIFY_PROGRAM : IDC_VERIFY_EEPROM, loaded);
    }

    // The versions the link test read, once it has.
    const std::optional<std::array<std::uint8_t, 4>>& Versions() const { return versions_; }

protected:
    Window& window_;

private:
    std::optional<std::array<std::uint8_t, 4>> versions_;
};

} // namespace tavlik
