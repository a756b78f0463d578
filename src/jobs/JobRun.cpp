// How a job of the table runs, the same in both hosts: refused at once when the
// loader cannot do it, else between the loader's Begin and End.

#include "jobs/JobConventions.h"
#include "jobs/JobTable.h"

namespace tavlik {
namespace {

bool Needs(const JobEntry& entry, Ability first, Ability second)
{
    return entry.Needs.Has(first) || entry.Needs.Has(second);
}

// Why the images cannot hold what the job would move of part; empty when they can.
std::string ImageProblem(const JobEntry& entry, const Part& part)
{
    const auto tooLarge = [&part](const char* memory, int partBytes, int imageBytes) {
        return std::string(part.Name) + " has " + std::to_string(partBytes) + " bytes of " + memory +
               "; this build holds " + std::to_string(imageBytes);
    };
    if (Needs(entry, Ability::WriteFlash, Ability::ReadFlash) && part.FlashSize > kFlashSize)
        return tooLarge("flash", part.FlashSize, kFlashSize);
    if (Needs(entry, Ability::WriteEeprom, Ability::ReadEeprom) && part.EepromSize > kEepromSize)
        return tooLarge("EEPROM", part.EepromSize, kEepromSize);
    return {};
}

} // namespace

int RunJob(const JobEntry& entry, JobContext& job)
{
    if (!entry.NeedsDevice)
        return entry.RunJob(job);
    BootLoader& loader = job.Loader;
    if (const auto missing = loader.Can().FirstMissing(entry.Needs))
        return ReportProblem(job.Ui, CannotText(loader, *missing));
    const LoaderLog log = [&job](const std::string& line) { job.Ui.AppendLog(line); };
    std::string error;
    if (!loader.Begin(log, error))
        return ReportProblem(job.Ui, error);
    const std::string problem = ImageProblem(entry, loader.Target());
    const int result = problem.empty() ? entry.RunJob(job) : ReportProblem(job.Ui, problem);
    loader.End(log);
    return result;
}

} // namespace tavlik
