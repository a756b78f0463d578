#include "cli/ConsoleEvents.h"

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

ConsoleEvents::ConsoleEvents(std::ostream& out, std::ostream& err, bool answerYes, ProgressHook progress)
    : out_(out), err_(err), progress_(std::move(progress)), answerYes_(answerYes)
{
}

void ConsoleEvents::Report(const std::string& text)
{
    if (jobMuted_)
        return;
    err_ << ConsoleLines(text) << std::flush;
}

void ConsoleEvents::Print(const std::string& text)
{
    if (jobMuted_)
        return;
    // Flushed line by line, so that stdout and stderr keep their order on a terminal
    // and a log read through a pipe is complete up to the last finished step.
    out_ << ConsoleLines(text) << std::flush;
}

bool ConsoleEvents::OutputLost()
{
    out_.flush();
    return out_.bad();
}

void ConsoleEvents::UnitDone(const JobProgress& progress)
{
    position_ = BarPosition(progress);
    if (!jobMuted_ && progress_)
        progress_(position_, PercentLabel(Percent(progress)));
    if (pump_)
        pump_();
}

void ConsoleEvents::AllUnitsDone()
{
    if (!jobMuted_ && progress_)
        progress_(position_, kAllDoneLabel);
}

void ConsoleEvents::Result(const JobResult& result)
{
    if (jobMuted_)
        return;
    if (!result.Shown.empty())
        Print(result.Shown);
    if (!result.LogLine.empty())
        Print(result.LogLine);
    if (result.Mismatches)
        mismatches_ = result.Mismatches;
}

bool ConsoleEvents::Ask(const std::string& question)
{
    if (jobMuted_)
        return false;
    Report(question + (answerYes_ ? " Yes (--yes)" : " No (--yes answers Yes)"));
    return answerYes_;
}

bool ConsoleEvents::ReplaceExistingFile(const std::string& /*path*/)
{
    if (replaceRefusal_.empty())
        return true;
    Report(replaceRefusal_);
    return false;
}

} // namespace tavlik::cli
