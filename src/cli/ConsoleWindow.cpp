#include "cli/ConsoleWindow.h"

#include "host/ControlIds.h"

namespace tavlik::cli {

std::string ConsoleLines(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i];
    }
    if (!lines.empty() && lines.back() != '\n')
        lines += '\n';
    return lines;
}

ConsoleWindow::ConsoleWindow(std::ostream& out, std::ostream& err, bool showProgress, bool answerYes,
                             ProgressHook progressHook)
    : out_(out), err_(err), progress_(err, showProgress, std::move(progressHook)), answerYes_(answerYes)
{
}

void ConsoleWindow::Report(const std::string& text)
{
    if (jobMuted_)
        return;
    progress_.Finish();
    err_ << ConsoleLines(text) << std::flush;
}

void ConsoleWindow::Print(const std::string& text)
{
    if (jobMuted_)
        return;
    progress_.Finish();
    // Flushed line by line, so that stdout and stderr keep their order on a terminal
    // and a log read through a pipe is complete up to the last finished step.
    out_ << ConsoleLines(text) << std::flush;
}

bool ConsoleWindow::OutputLost()
{
    out_.flush();
    return out_.bad();
}

int ConsoleWindow::MessageBox(const std::string& text, unsigned flags)
{
    // Every box of the jobs and loaders repeats a text that also goes to the log; only
    // the one question (write-lock) needs an answer.
    if ((flags & 0xF) != MB_YESNO)
        return IDOK;
    if (jobMuted_)
        return IDNO;
    Report(text + (answerYes_ ? " Yes (--yes)" : " No (--yes answers Yes)"));
    return answerYes_ ? IDYES : IDNO;
}

bool ConsoleWindow::FileDialog(const FileDialogRequest& request, std::string& chosenPath)
{
    if (commandFile_.empty())
        return false;
    chosenPath = commandFile_;
    return true;
}

bool ConsoleWindow::ReplaceExistingFile(const std::string& /*path*/)
{
    if (replaceRefusal_.empty())
        return true;
    Report(replaceRefusal_);
    return false;
}

void ConsoleWindow::SetItemText(int id, const std::string& text)
{
    if (id == IDC_LOG)
        Print(text); // the fuse report, which the window shows in its log panel
    else if (id == IDC_PERCENT && !jobMuted_)
        progress_.SetLabel(text);
}

bool ConsoleWindow::IsItemChecked(int id)
{
    const int box = id - IDC_BLB01;
    return box >= 0 && box < int(lockBoxes_.size()) && lockBoxes_[std::size_t(box)];
}

void ConsoleWindow::AppendLog(const std::string& text)
{
    Print(text);
}

} // namespace tavlik::cli
