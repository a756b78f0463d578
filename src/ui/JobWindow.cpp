#include "ui/JobWindow.h"

#include "bootloader/LockBits.h"
#include "ui/CTavlikDlg.h"
#include "ui/ControlIds.h"
#include "ui/JobTexts.h"

namespace tavlik {
namespace {

struct FileControls {
    int PathBox;
    int WriteButton;
    int VerifyButton;
};

FileControls ControlsOf(InputFile file)
{
    if (file == InputFile::Program)
        return {IDC_PROGRAM_PATH, IDC_WRITE_PROGRAM, IDC_VERIFY_PROGRAM};
    return {IDC_EEPROM_PATH, IDC_WRITE_EEPROM, IDC_VERIFY_EEPROM};
}

} // namespace

std::string JobWindow::Shown(const std::string& text) { return TranslatedJobText(text); }

JobInput JobWindow::Input() const
{
    JobInput input;
    // The loader that serves adds the Arduino loaders' file pages (CTavlikDlg).
    input.FilePagesOnly = window_.Mode().FilePagesOnly;
    for (std::size_t i = 0; i < input.LockBits.size(); ++i)
        input.LockBits[i] = window_.IsItemChecked(kLockBoxIds[i]);
    return input;
}

void JobWindow::UnitDone(const JobProgress& progress)
{
    window_.SetProgress(BarPosition(progress));
    window_.SetItemText(IDC_PERCENT, PercentLabel(Percent(progress)));
    window_.PumpEvents();
}

void JobWindow::AllUnitsDone()
{
    window_.SetItemText(IDC_PERCENT, kAllDoneLabel);
}

void JobWindow::Log(const std::string& text)
{
    window_.AppendLog(Shown(text));
}

void JobWindow::Result(const JobResult& result)
{
    if (result.Versions)
        versions_ = result.Versions;
    if (result.Fuses) {
        const auto programmed = ProgrammedLockBits((*result.Fuses)[1]);
        for (std::size_t i = 0; i < programmed.size(); ++i)
            window_.CheckItem(kLockBoxIds[i], programmed[i]);
    }
    // In the panel only: the log line below puts the log back in its place.
    if (!result.Shown.empty())
        window_.SetItemText(IDC_LOG, Shown(result.Shown));
    if (!result.BoxText.empty())
        window_.MessageBox(Shown(result.BoxText), result.BoxFlags);
    if (!result.LogLine.empty())
        window_.AppendLog(Shown(result.LogLine));
    if (result.ProgramStarted)
        window_.EndWindow();
}

bool JobWindow::Ask(const std::string& question)
{
    // Asked without an icon flag; the window shows its warning icon for it.
    return window_.MessageBox(Shown(question), MB_YESNO) == IDYES;
}

bool JobWindow::ChoosePath(const FileDialogRequest& request, std::string& path)
{
    FileDialogRequest shown = request;
    shown.Title = Shown(request.Title);
    shown.Filter = Shown(request.Filter);
    return window_.FileDialog(shown, path);
}

void JobWindow::InputOpened(InputFile file, const std::string& path)
{
    window_.SetItemText(ControlsOf(file).PathBox, path);
}

void JobWindow::InputLoaded(InputFile file, bool loaded)
{
    const FileControls controls = ControlsOf(file);
    window_.EnableItem(controls.WriteButton, loaded);
    window_.EnableItem(controls.VerifyButton, loaded);
}

} // namespace tavlik
