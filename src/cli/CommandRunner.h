#pragma once
// Runs the commands of one command line, in order, on one port: the command line's
// host of the jobs, holding what the window would hold (images, the buffer test's
// random sequence, the link).

#include "cli/CommandLine.h"
#include "cli/ConsoleEvents.h"
#include "cli/InputFiles.h"
#include "cli/JsonRecords.h"
#include "cli/StopSignals.h"
#include "image/MemoryImages.h"
#include "jobs/Jobs.h"
#include "protocol/ClassicLink.h"
#include "protocol/BoardLoaders.h"
#include "rs232/CRs232.h"
#include "rs232/ResetPolicy.h"
#include "portnames/PortListing.h"

#include <functional>
#include <optional>
#include <memory>
#include <ostream>
#include <random>

namespace tavlik::cli {

struct ConsoleStreams {
    std::ostream& Out;
    std::ostream& Err;
    bool ErrIsTerminal = false; // the progress is drawn only on a terminal
    // The number of a stop signal once one has come, else 0; may be null. The job
    // running then ends after the unit it is on (JobContext::StopRequested).
    const StopFlag* StopSignal = nullptr;
    // Where the progress goes instead of a line of its own on Err (several ports share
    // one display). May be empty.
    ProgressHook Progress;

    int Stop() const { return StopSignal != nullptr ? StopSignal->load() : 0; }
};

// The exit status of a run that a signal ended.
inline int SignalExitStatus(int signal) { return 128 + signal; }

class CommandRunner {
public:
    // inputs: the run's input files, loaded already; they must outlive the runner.
    CommandRunner(CRs232& port, const CliOptions& options, ConsoleStreams streams, const InputFiles& inputs);

    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // 0 when every command ended with its success report, 1 at the first that did not
    // or whose report did not reach stdout (the later ones do not run); 128 + N after
    // stop signal N.
    int Run();
    // Called after each command with whether it succeeded and, for a comparison, the
    // bytes it found different.
    using CommandEnded = std::function<void(const CliCommand&, bool ok, const CommandFacts& facts)>;
    void OnCommandEnded(CommandEnded ended) { ended_ = std::move(ended); }
    // Texts of the command line's own (a port that will not prepare) as the port's report.
    void Report(const std::string& text) { events_.Report(text); }
    // The run's reset pulse before its first command, for our own loader (the STK500
    // loaders pulse before each session they begin); a refusal as the port's report.
    void ResetBoard();

    const MemoryImages& Images() const { return images_; }

private:
    bool RunCommand(std::size_t index);
    // The device's part for the JSON record of command index; empty when it used no
    // device or never learned its part.
    std::string DevicePart(std::size_t index) const;
    int StopSignal() const { return stopSignal_ != nullptr ? stopSignal_->load() : 0; }
    // Once per run, before the first command that needs the device: why the port is
    // not open, if it is not; with the fast link, a hint about an adapter that holds
    // replies back.
    void ReportClosedPort();

    CRs232& port_;
    const CliOptions& options_;
    const InputFiles& inputs_;
    CommandEnded ended_;
    ConsoleEvents events_;
    ClassicLink link_;
    ResetPolicy reset_;
    BoardLoaders loaders_;
    MemoryImages images_{};
    std::minstd_rand random_;
    bool portReported_ = false;
    std::optional<std::vector<PortDetails>> listedPorts_; // by the command running
    std::optional<LoaderFacts> detected_;                 // by detect

    const StopFlag* stopSignal_;
};

// A line of the port listing: the name, then the board its USB ids name, its by-id
// link, its "usb:" name and its product text, where known, two spaces apart.
std::string PortListingLine(const PortDetails& port);

// Why command may not run: it would replace an existing FILE and --force was not
// given. Empty when it may.
std::string ReplaceRefusal(const CliCommand& command, const CliOptions& options);
// Why command's FILE cannot be saved at all (a missing or unwritable folder, a name
// too long or naming a folder). Empty when it can, or the command saves nothing.
std::string SavePathRefusal(const CliCommand& command);

} // namespace tavlik::cli
