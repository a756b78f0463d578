#include "jobs/JobConventions.h"

#include "image/IntelHex.h"

namespace tavlik {

JobProgress ShareProgress(int done, int count)
{
    return {done, count, count};
}

JobProgress BlockProgress(int address, int scaleAddress)
{
    // A range that ends at address 0 is block 0 alone: once it is done, all is done.
    if (scaleAddress == 0)
        return {1, 1, 1};
    return {address, scaleAddress, scaleAddress};
}

int ReportProblem(JobEvents& events, const std::string& text)
{
    events.Result(TextResult(false, text, MB_ICONWARNING));
    return 0;
}

int ReportCommandFailure(JobContext& job, const std::string& errorText)
{
    job.Loader.PurgeInput();
    return ReportProblem(job.Events, errorText);
}

int ReportSuccess(JobEvents& events, const std::string& boxText, const std::string& logLine)
{
    JobResult result;
    result.Ok = true;
    result.BoxText = boxText;
    result.BoxFlags = MB_ICONINFORMATION;
    result.LogLine = logLine;
    events.Result(result);
    return 1;
}

// A count of 0 yields 0, which ReportComparison takes as a match.
int CountMismatches(const std::uint8_t* a, const std::uint8_t* b, int count)
{
    int mismatches = 0;
    for (int i = 0; i < count; ++i)
        mismatches += a[i] != b[i];
    return mismatches;
}

int ReportComparison(JobEvents& events, int mismatches, const std::string& logLine)
{
    JobResult result;
    if (mismatches == 0) {
        result = {true, "OK", MB_ICONINFORMATION, logLine};
    } else {
        result = TextResult(false, "Ошибка. Число расхождений=" + std::to_string(mismatches), MB_ICONWARNING);
    }
    result.Mismatches = mismatches;
    events.Result(result);
    return result.Ok ? 1 : 0;
}

bool HexSavePath(JobContext& job, const char* title, const std::string& initialPath, std::string& chosenPath)
{
    if (!job.Input.SavePath.empty()) {
        chosenPath = job.Input.SavePath;
        return true;
    }
    FileDialogRequest request;
    request.Save = true;
    request.Title = title;
    request.DefaultExtension = "hex";
    request.InitialPath = initialPath;
    request.Filter = kHexFileFilter;
    request.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
    return job.Events.ChoosePath(request, chosenPath);
}

int SaveReadBack(JobContext& job, const char* title, const std::string& initialPath, std::string* remember,
                 const std::uint8_t* image, int size)
{
    std::string initial = initialPath;
    for (;;) {
        std::string path;
        if (!HexSavePath(job, title, initial, path))
            return 0;
        if (remember != nullptr)
            *remember = path;
        if (SaveHexFile(path, image, size, job.Events))
            return 1;
        if (!job.Input.SavePath.empty())
            return 0;
        initial = path;
    }
}

} // namespace tavlik
