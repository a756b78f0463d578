#include "cli/PortSession.h"

#include "protocol/ClassicLink.h"
#include "portnames/PortResolver.h"
#include "rs232/ResetPulse.h"

#include <memory>

namespace tavlik::cli {
namespace {

void Ended(const SessionHooks& hooks, const std::string& step, const std::string& argument, bool ok)
{
    if (hooks.Ended)
        hooks.Ended(step, argument, ok, {});
}

bool Stopped(const ConsoleStreams& streams)
{
    return streams.Stop() != 0;
}

// A usb: or by-id name as the device it stands for now, looking again until the
// deadline. Empty with the last reason in error when none matched in time.
std::string ResolveUntil(PortSystem& system, const std::string& name, std::int64_t deadline,
                         const ConsoleStreams& streams, std::string& error)
{
    Clock& clock = system.Time();
    for (;;) {
        PortResolution resolution = ResolvePortName(name, system.DescribePorts());
        if (!resolution.DeviceName.empty())
            return resolution.DeviceName;
        error = std::move(resolution.Error);
        if (clock.NowMicros() >= deadline || Stopped(streams))
            return {};
        clock.SleepForMillis(kPortPollMillis);
    }
}

// The version query, again and again until the loader answers or the time is up.
// While a board starts, its line may carry anything: nothing of it is reported.
bool WaitForLoader(CRs232& port, const CliOptions& options, Clock& clock, const ConsoleStreams& streams)
{
    ClassicLink link(port, [](const std::string&) {}, options.Fast ? LinkTiming::Fast : LinkTiming::Standard);
    const std::int64_t deadline = clock.NowMicros() + std::int64_t(options.WaitMillis) * 1000;
    do {
        std::uint8_t version[4];
        if (link.ReadVersion(version))
            return true;
    } while (clock.NowMicros() < deadline && !Stopped(streams));
    return false;
}

std::string SecondsText(int millis)
{
    std::string text = std::to_string(millis / 1000);
    if (millis % 1000 != 0)
        text += "." + std::to_string(1000 + millis % 1000).substr(1);
    return text + " s";
}

} // namespace

std::string ArgumentText(const CliCommand& command)
{
    if (command.Entry->Argument != ArgumentKind::LockBoxes)
        return command.File;
    std::string boxes;
    for (std::size_t i = 0; i < kLockBoxNames.size(); ++i) {
        if (command.LockBoxes[i])
            boxes += (boxes.empty() ? "" : " ") + std::string(kLockBoxNames[i]);
    }
    return boxes;
}

int RunPortSession(PortSystem& system, const CliOptions& options, const std::optional<std::string>& portName,
                   const InputFiles& inputs, ConsoleStreams streams, const SessionHooks& hooks)
{
    Clock& clock = system.Time();
    const bool needsDevice = NeedsDevice(options);
    const std::int64_t portDeadline = clock.NowMicros() + std::int64_t(options.WaitPortMillis) * 1000;

    std::optional<std::string> deviceName = portName;
    if (needsDevice && portName && (IsUsbPortName(*portName) || IsByIdPath(*portName))) {
        std::string error;
        deviceName = ResolveUntil(system, *portName, portDeadline, streams, error);
        if (deviceName->empty()) {
            streams.Err << kProgramName << ": " << error << '\n' << std::flush;
            Ended(hooks, "open", *portName, false);
            return Stopped(streams) ? SignalExitStatus(streams.Stop()) : 1;
        }
    }

    std::unique_ptr<CRs232> port = system.MakePort(options, deviceName, needsDevice, streams.Err);
    if (hooks.Named && !portName)
        hooks.Named(port->PortName);
    // The profile names no port, or not one that can be opened: nothing is opened.
    if (needsDevice && !port->SettingsProblem().empty()) {
        streams.Err << kProgramName << ": " << port->SettingsProblem() << '\n' << std::flush;
        Ended(hooks, "open", port->PortName, false);
        return 1;
    }
    while (needsDevice && !port->IsOpen() && clock.NowMicros() < portDeadline && !Stopped(streams)) {
        clock.SleepForMillis(kPortPollMillis);
        port->Open(0);
    }

    // The runner holds the four images: too large for the stack of a thread.
    const auto runner = std::make_unique<CommandRunner>(*port, options, streams, inputs);
    // The Arduino loaders pulse the lines and wait for the loader themselves, before
    // each session they begin.
    if (needsDevice && port->IsOpen() && !ResetsBoardItself(options.Loader)) {
        runner->ResetBoard();
        if (options.WaitMillis > 0) {
            const bool answered = WaitForLoader(*port, options, clock, streams);
            if (!answered && !Stopped(streams))
                runner->Report("wait: the loader did not answer within " + SecondsText(options.WaitMillis));
            Ended(hooks, "wait", {}, answered);
            if (!answered)
                return Stopped(streams) ? SignalExitStatus(streams.Stop()) : 1;
        }
    }
    if (hooks.Ended) {
        runner->OnCommandEnded([&hooks](const CliCommand& command, bool ok, const CommandFacts& facts) {
            hooks.Ended(command.Entry->CommandName, ArgumentText(command), ok, facts);
        });
    }
    return runner->Run();
}

} // namespace tavlik::cli
