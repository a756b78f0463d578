#include "cli/CommandRunner.h"

#include "image/SafeSave.h"
#include "line/Utf8Path.h"
#include "portnames/UsbBoards.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace tavlik::cli {

std::string PortListingLine(const PortDetails& port)
{
    std::string line = port.Name;
    for (const std::string& detail :
         {UsbBoardText(port.VendorId, port.ProductId), port.ById, port.UsbName(), port.Product}) {
        if (!detail.empty())
            line += "  " + detail;
    }
    return line;
}

namespace {

std::string CommandError(const CliCommand& command, const std::string& text)
{
    return std::string(kProgramName) + ": " + command.Entry->CommandName + ": " + text;
}

std::string TakenNameText(const CliCommand& command)
{
    return CommandError(command, command.File + " exists; --force replaces it");
}

// The reset and the time to synchronise come from --reset and --wait.
StkLoaderSettings LoaderSettings(const CliOptions& options, ResetPolicy& reset)
{
    StkLoaderSettings settings;
    settings.Reset = &reset;
    settings.SyncMicros = std::max<std::int64_t>(settings.SyncMicros, std::int64_t(options.WaitMillis) * 1000);
    settings.ExpectedPart = options.NamedPart;
    return settings;
}

} // namespace

std::string ReplaceRefusal(const CliCommand& command, const CliOptions& options)
{
    if (options.Force || !command.Entry->SavesFile)
        return {};
    std::error_code error;
    // symlink_status: a dangling link is an existing name as well.
    if (!std::filesystem::exists(std::filesystem::symlink_status(Utf8Path(command.File), error)))
        return {};
    return TakenNameText(command);
}

std::string SavePathRefusal(const CliCommand& command)
{
    if (!command.Entry->SavesFile)
        return {};
    const std::string problem = SavePathProblem(command.File);
    return problem.empty() ? problem : CommandError(command, "cannot write " + command.File + ": " + problem);
}

CommandRunner::CommandRunner(CRs232& port, const CliOptions& options, ConsoleStreams streams,
                             const InputFiles& inputs)
    : port_(port),
      options_(options),
      inputs_(inputs),
      events_(streams.Out, streams.Err, options.Yes, std::move(streams.Progress)),
      link_(port, [this](const std::string& report) { events_.Report(report); },
            options.Fast ? LinkTiming::Fast : LinkTiming::Standard),
      reset_(EffectiveReset(options)),
      loaders_(options.Loader, link_, [this](const std::string& report) { events_.Report(report); },
               LoaderSettings(options, reset_), {options.Protocol, options.JobBaud}),
      stopSignal_(streams.StopSignal)
{
    SetFileParts(options, images_);
    // Between the units of a job: after a stop signal the job ends at its context's
    // stop request, and nothing more of it is shown.
    events_.SetPump([this] {
        if (StopSignal() != 0)
            events_.MuteJob();
    });
}

int CommandRunner::Run()
{
    for (std::size_t index = 0; index < options_.Commands.size(); ++index) {
        // A reader that has gone (a closed pipe, a full disk) learns nothing of the
        // next command: it does not run.
        if (events_.OutputLost())
            return 1;
        events_.TakeMismatches(); // what an earlier command counted
        bool succeeded = StopSignal() == 0 && RunCommand(index);
        events_.Unmute();
        const int signal = StopSignal();
        if (signal != 0)
            events_.Report(std::string(kProgramName) + ": stopped by signal " + std::to_string(signal));
        // A command a signal cut short did not succeed, whatever its job last said; nor
        // did one whose report was lost.
        succeeded = succeeded && signal == 0 && !events_.OutputLost();
        CommandFacts facts{events_.TakeMismatches(), DevicePart(index), std::exchange(listedPorts_, std::nullopt),
                           std::exchange(detected_, std::nullopt)};
        if (ended_)
            ended_(options_.Commands[index], succeeded, facts);
        if (signal != 0)
            return SignalExitStatus(signal);
        if (!succeeded)
            return 1;
    }
    return 0;
}

void CommandRunner::ResetBoard()
{
    reset_.Reset(port_, [this](const std::string& refused) { events_.Report(refused); });
}

void CommandRunner::ReportClosedPort()
{
    if (portReported_)
        return;
    portReported_ = true;
    if (!port_.IsOpen())
        events_.Report(port_.StatusText);
    else if (const std::string hint = port_.LatencyHint(); options_.Fast && !hint.empty())
        events_.Report(hint);
}

std::string CommandRunner::DevicePart(std::size_t index) const
{
    const bool usedDevice = options_.Commands[index].Entry->NeedsDevice;
    const BootLoader& loader = loaders_.Current();
    return usedDevice && loader.TargetKnown() ? loader.Target().Name : std::string();
}

bool CommandRunner::RunCommand(std::size_t index)
{
    const CliCommand& command = options_.Commands[index];
    const CommandEntry& entry = *command.Entry;
    if (entry.Kind == CommandKind::Ports) {
        if (PortLister* ports = port_.Environment().Ports) {
            listedPorts_ = ports->Describe();
            for (const PortDetails& details : *listedPorts_)
                events_.Print(PortListingLine(details));
        }
        return true;
    }
    if (entry.NeedsDevice)
        ReportClosedPort();
    // Checked again here: an earlier command of the same line may have made the file.
    if (const std::string refusal = ReplaceRefusal(command, options_); !refusal.empty()) {
        events_.Report(refusal);
        return false;
    }
    // The save itself refuses a name that appears during the device read.
    events_.SetReplaceRefusal(options_.Force ? std::string() : TakenNameText(command));
    if (entry.RunJob == nullptr)
        return inputs_.ApplyTo(index, images_, events_, true);
    // A job the user declines sends nothing, not even the probe that chooses its loader.
    if (entry.NeedsDevice && !ConfirmJob(entry, loaders_.Current(), events_))
        return false;
    // detect says what answered in one line: what its link test logs is held, and
    // shown only when it fails.
    HeldReport held;
    JobEvents& events = entry.Kind == JobKind::Detect ? static_cast<JobEvents&>(held) : events_;
    BootLoader& loader = entry.NeedsDevice ? loaders_.ForJob(
                                                 entry.Needs, [&events](const std::string& line) { events.Log(line); },
                                                 !entry.ClassicCommandsOnly)
                                           : loaders_.Current();
    // Its file was loaded before the port opened; where the board tells the part, the
    // report of the load for it comes now.
    if (!inputs_.ApplyTo(index, images_, events_, loaders_.TellsPart()))
        return false;
    // The Arduino loaders are there to program what the file holds, and no more.
    JobContext job{loader,
                   events,
                   images_,
                   random_,
                   {entry.SavesFile ? command.File : std::string(), command.LockBoxes,
                    options_.OnlyFilePages || IsStk500Loader(loaders_.CurrentKind()), entry.Question != nullptr},
                   [this] { return StopSignal() != 0; }};
    const bool done = tavlik::RunJob(entry, job) != 0;
    if (done && entry.Kind == JobKind::Detect && held.Versions()) {
        detected_ = FactsOf(loaders_, port_, *held.Versions());
        events_.Log(FactsLine(*detected_) + "\r\n");
        return true;
    }
    held.ShowOn(events_);
    if (done)
        return true;
    events_.Log(port_.GoneDeviceLog());
    return false;
}

} // namespace tavlik::cli
