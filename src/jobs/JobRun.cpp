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
    if (Needs(entry, Ability::WriteFlash, Ability::ReadFlash) && part.FlashSize > kFlashCapacity)
        return tooLarge("flash", part.FlashSize, kFlashCapacity);
    if (Needs(entry, Ability::WriteEeprom, Ability::ReadEeprom) && part.EepromSize > kEepromCapacity)
        return tooLarge("EEPROM", part.EepromSize, kEepromCapacity);
    return {};
}

// Why the device's part is not the one the user named, for a job on its memories;
// empty when it is, or when none was named.
std::string PartProblem(const JobEntry& entry, const MemoryImages& images, const Part& part)
{
    const Part* named = images.NamedPart;
    const bool memories = Needs(entry, Ability::WriteFlash, Ability::ReadFlash) ||
                          Needs(entry, Ability::WriteEeprom, Ability::ReadEeprom);
    if (!memories || named == nullptr || named->DeviceSignature == part.DeviceSignature)
        return {};
    return std::string("The device is an ") + part.Name + ", not the " + named->Name + " named for it";
}

} // namespace

int RunJob(const JobEntry& entry, JobContext& job)
{
    if (!entry.NeedsDevice)
        return entry.RunJob(job);
    BootLoader& loader = job.Loader;
    if (const auto missing = loader.Can().FirstMissing(entry.Needs))
        return ReportProblem(job.Events, CannotText(loader, *missing));
    const LoaderLog log = [&job](const std::string& line) { job.Events.Log(line); };
    std::string error;
    if (!loader.Begin(log, error))
        return ReportProblem(job.Events, error);
    std::string problem = PartProblem(entry, job.Images, loader.Target());
    if (problem.empty())
        problem = ImageProblem(entry, loader.Target());
    const int result = problem.empty() ? entry.RunJob(job) : ReportProblem(job.Events, problem);
    loader.End(log);
    return result;
}

} // namespace tavlik
