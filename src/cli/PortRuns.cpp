#include "cli/PortRuns.h"

#include "cli/LogFile.h"
#include "cli/PortSession.h"
#include "cli/RunOutput.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace tavlik::cli {

int RunPorts(PortSystem& system, const CliOptions& options, const LoadedFiles& files, ConsoleStreams streams)
{
    LogFile log;
    if (!options.LogFile.empty()) {
        if (const std::string error = log.Open(options.LogFile); !error.empty()) {
            streams.Err << kProgramName << ": " << error << '\n' << std::flush;
            return kExitFailure;
        }
    }
    const OutputForm form = options.Json              ? OutputForm::Json
                            : options.Ports.size() > 1 ? OutputForm::Prefixed
                                                       : OutputForm::Text;
    RunOutput output(streams.Out, streams.Err, form, log.IsOpen() ? &log : nullptr,
                     streams.ErrIsTerminal && !options.Quiet && !options.Trace, MainLoaderName(options.Loader));
    if (options.ResultsOnly)
        output.ShowResultsOnly();

    std::vector<std::optional<std::string>> names;
    for (const std::string& name : options.Ports)
        names.emplace_back(name);
    if (names.empty())
        names.emplace_back(); // the profile's port
    for (const auto& name : names)
        output.AddPort(name.value_or(""));

    // Lines that name their port (a prefix, a JSON object, the log file) wait for the
    // profile's port to be named; plain lines come first, as the loads did.
    const bool linesNamePort = form != OutputForm::Text || log.IsOpen();
    std::vector<int> results(names.size(), kExitFailure);
    const auto runPort = [&](std::size_t index) {
        bool loadReported = false;
        const auto reportLoad = [&output, &files, &loadReported, index] {
            if (std::exchange(loadReported, true) || (files.Loaded && files.Out.empty() && files.Err.empty()))
                return;
            output.Out(index) << files.Out << std::flush;
            output.Err(index) << files.Err << std::flush;
            output.CommandEnded(index, kLoadStep, {}, files.Loaded);
        };
        const SessionHooks hooks{
            [&output, &reportLoad, index](const std::string& portName) {
                output.NamePort(index, portName);
                reportLoad(); // under the profile's port name, as every later record
            },
            [&output, index](const std::string& command, const std::string& argument, bool ok,
                             const CommandFacts& facts) {
                output.CommandEnded(index, command, argument, ok, facts);
            },
        };
        // The profile's port is named only once the session makes its port object.
        if (names[index] || !files.Loaded || !linesNamePort)
            reportLoad();
        if (files.Loaded)
            results[index] = RunPortSession(system, options, names[index], files.Inputs,
                                            {output.Out(index), output.Err(index), false, streams.StopSignal,
                                             output.Progress(index)},
                                            hooks);
        output.PortEnded(index);
    };
    if (names.size() == 1) {
        runPort(0);
    } else {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < names.size(); ++i)
            threads.emplace_back(runPort, i);
        for (std::thread& thread : threads)
            thread.join();
    }
    output.WriteSummaries();

    if (log.Error() != 0) {
        streams.Err << kProgramName << ": write error: " << options.LogFile << ": " << std::strerror(log.Error())
                    << '\n'
                    << std::flush;
        return kExitFailure;
    }
    // A stop signal's status (128 + N) outranks a failure.
    return *std::max_element(results.begin(), results.end());
}

} // namespace tavlik::cli
