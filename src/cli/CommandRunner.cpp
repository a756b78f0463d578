#include "cli/CommandRunner.h"

#include "image/SafeSave.h"
#include "line/Utf8Path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tavlik::cli {

std::string PortListingLine(const PortDetails& port)
{
    std::string line = port.Name;
    for (const std::string& detail : {port.ById, port.UsbName(), port.Product}) {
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
StkLoaderSettings LoaderSettings(const CliOptions& options)
{
    StkLoaderSettings settings;
    settings.Reset = EffectiveReset(options);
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
      loader_(MakeLoader(options.Loader, link_, [this](const std::string& report) { events_.Report(report); },
                         LoaderSettings(options), {options.Protocol, options.JobBaud})),
      job_{*loader_, events_, images_, random_},
      stopSignal_(streams.StopSignal)
{
    SetFileParts(options, images_);
    // Between the units of a job: after a stop signal the port is closed (and so put
    // back as it was found), and the job's next exchange fails at once, which is no
    // fault of the device's to report.
    events_.SetPump([this] {
        if (StopSignal() != 0) {
            events_.MuteJob();
            port_.Close();
        }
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
        if (ended_)
            ended_(options_.Commands[index], succeeded, {events_.TakeMismatches(), DevicePart(index)});
        if (signal != 0)
            return SignalExitStatus(signal);
        if (!succeeded)
            return 1;
    }
    return 0;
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
    return usedDevice && loader_->TargetKnown() ? loader_->Target().Name : std::string();
}

bool CommandRunner::RunCommand(std::size_t index)
{
    const CliCommand& command = options_.Commands[index];
    const CommandEntry& entry = *command.Entry;
    if (entry.Kind == CommandKind::Ports) {
        if (PortLister* ports = port_.Environment().Ports) {
            for (const PortDetails& details : ports->Describe())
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
    // The Arduino loaders are there to program what the file holds, and no more.
    job_.Input = {entry.SavesFile ? command.File : std::string(), command.LockBoxes,
                  options_.OnlyFilePages || IsArduinoLoader(options_.Loader)};
    // Its file was loaded before the port opened, with the loader's texts.
    inputs_.ApplyTo(index, images_);
    if (entry.RunJob == nullptr || tavlik::RunJob(entry, job_) != 0)
        return true;
    events_.Log(port_.GoneDeviceLog());
    return false;
}

} // namespace tavlik::cli
