#include "cli/CliMain.h"

#include "cli/PortRuns.h"
#include "cli/InputFiles.h"
#include "profile/Profile.h"

#include <sstream>

namespace tavlik::cli {

int RunCommandLine(int argc, char* argv[], PortSystem& system, ConsoleStreams streams)
{
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    switch (parsed.Outcome) {
    case ParseOutcome::UsageError:
        streams.Err << kProgramName << ": " << parsed.Error << '\n' << ShortUsage() << std::flush;
        return kExitUsage;
    case ParseOutcome::Help:
        streams.Out << HelpText() << std::flush;
        return kExitSuccess;
    case ParseOutcome::Version:
        streams.Out << kVersionText << '\n' << std::flush;
        return kExitSuccess;
    case ParseOutcome::Run:
        break;
    }
    const CliOptions& options = parsed.Options;
    // Before the port opens: a file that cannot be saved must not cost a device read.
    for (const CliCommand& command : options.Commands) {
        // What no --force could change is said first.
        std::string refusal = SavePathRefusal(command);
        if (refusal.empty())
            refusal = ReplaceRefusal(command, options);
        if (!refusal.empty()) {
            streams.Err << refusal << '\n' << std::flush;
            return kExitFailure;
        }
    }
    // Once for the run, however many ports read it: a profile that is there but was
    // refused would otherwise leave the user wondering where the parity came from.
    // Without --port the refusal ends the run, and the port's own text says so.
    if (NeedsDevice(options) && !options.Ports.empty()) {
        if (const std::string notRead = ProfileNotReadText(Profile(system.ProfilePath())); !notRead.empty())
            streams.Err << kProgramName << ": " << notRead << '\n' << std::flush;
    }
    // Every input file once, before any port opens: some boards reset when it opens,
    // and every board of a gang gets the same bytes. The loaders' texts are each
    // port's, so they are kept for the ports to show.
    InputFiles inputs;
    std::ostringstream loadOut;
    std::ostringstream loadErr;
    bool loaded = false;
    {
        ConsoleEvents loading(loadOut, loadErr, options.Yes);
        loaded = inputs.Load(options, loading);
    }
    return RunPorts(system, options, {inputs, loaded, loadOut.str(), loadErr.str()}, streams);
}

} // namespace tavlik::cli
