#include "cli/CliMain.h"

namespace tavlik::cli {

int RunCommandLine(int argc, char* argv[], const PortMaker& makePort, ConsoleStreams streams)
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
        std::string refusal = ReplaceRefusal(command, options);
        if (refusal.empty())
            refusal = SavePathRefusal(command);
        if (!refusal.empty()) {
            streams.Err << refusal << '\n' << std::flush;
            return kExitFailure;
        }
    }
    // Every input file before the port: some boards reset when it opens.
    InputFiles inputs;
    {
        ConsoleWindow loading(streams.Out, streams.Err, false, options.Yes);
        if (!inputs.Load(options.Commands, loading))
            return kExitFailure;
    }
    const std::unique_ptr<CRs232> port = makePort(options, NeedsDevice(options));
    // The runner holds the four images: too large for the stack of every caller.
    const auto runner = std::make_unique<CommandRunner>(*port, options, streams, inputs);
    return runner->Run();
}

} // namespace tavlik::cli
