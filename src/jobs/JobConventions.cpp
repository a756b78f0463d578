#include "jobs/JobConventions.h"

#include "host/BoxThenLog.h"
#include "host/ControlIds.h"
#include "image/IntelHex.h"

#include <charconv>

namespace tavlik {

UnitProgress PageProgress(int page, int pagesInScale)
{
    return {page, double(page) / pagesInScale * 100.0};
}

UnitProgress ShareProgress(int done, int count)
{
    return {done * kProgressRange / count, double(done) / count * 100.0};
}

UnitProgress BlockProgress(int address, int scaleAddress)
{
    // A range that ends at address 0 is block 0 alone: once it is done, all is done.
    if (scaleAddress == 0)
        return {kProgressRange, 100.0};
    return {address * kProgressRange / scaleAddress, double(address) / scaleAddress * 100.0};
}

std::string PercentLabel(double percent)
{
    // "%6.2f%%" as the C locale prints it: the window's toolkit switches the process to
    // the user's locale, whose decimal comma the label must not take.
    char digits[32];
    const auto converted = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 2);
    std::string label(digits, converted.ptr);
    if (label.size() < 6)
        label.insert(0, 6 - label.size(), ' ');
    return label + '%';
}

void ShowUnitDone(WindowServices& ui, UnitProgress progress)
{
    ui.SetProgress(progress.Position);
    ui.SetItemText(IDC_PERCENT, PercentLabel(progress.Percent));
    ui.PumpEvents();
}

void ShowAllUnitsDone(WindowServices& ui)
{
    ui.SetItemText(IDC_PERCENT, "100.0%");
}

int ReportProblem(WindowServices& ui, const std::string& text)
{
    BoxThenLog(ui, text, MB_ICONWARNING);
    return 0;
}

int ReportCommandFailure(JobContext& job, const std::string& errorText)
{
    job.Loader.PurgeInput();
    return ReportProblem(job.Ui, errorText);
}

int ReportSuccess(WindowServices& ui, const std::string& boxText, const std::string& logLine)
{
    BoxThenLog(ui, boxText, MB_ICONINFORMATION, logLine);
    return 1;
}

int CountMismatches(const std::uint8_t* a, const std::uint8_t* b, int count)
{
    int mismatches = 0;
    for (int i = 0; i < count; ++i)
        mismatches += a[i] != b[i];
    return mismatches;
}

int ReportComparison(WindowServices& ui, int mismatches, const std::string& logLine)
{
    if (mismatches == 0)
        return ReportSuccess(ui, "OK", logLine);
    return ReportProblem(ui, "Ошибка. Число расхождений=" + std::to_string(mismatches));
}

bool AskHexSavePath(WindowServices& ui, const char* title, const std::string& initialPath,
                    std::string& chosenPath)
{
    FileDialogRequest request;
    request.Save = true;
    request.Title = title;
    request.DefaultExtension = "hex";
    request.InitialPath = initialPath;
    request.Filter = kHexFileFilter;
    request.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
    return ui.FileDialog(request, chosenPath);
}

} // namespace tavlik
