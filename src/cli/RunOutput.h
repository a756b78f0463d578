#pragma once
// The output of every run, on one port or on several at once: each port writes into
// streams of its own, which hand every finished line to this one place. Here the lines
// get their port, become JSON objects when asked, go to the log file, and share stdout
// and stderr with one progress display: one port's bar, or a line of every port's
// label. Every call may come from any port's thread.

#include "cli/JsonRecords.h"
#include "cli/LogFile.h"
#include "cli/ProgressLine.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavlik::cli {

// The step before the commands that loads the input files, as CommandEnded names it.
inline constexpr const char* kLoadStep = "load";

enum class OutputForm {
    Text,     // the lines as they are (one port)
    Prefixed, // "PORT: line", and a summary line per port at the end
    Json,     // JSON Lines instead of the log text
};

class RunOutput {
public:
    // log may be null. showProgress: stderr is a terminal and progress was not turned off.
    // loader: the name of the loader the run speaks, for the JSON records.
    RunOutput(std::ostream& out, std::ostream& err, OutputForm form, LogFile* log, bool showProgress,
              std::string loader);
    ~RunOutput();
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // Text and Prefixed: of each command only its result, the last line of its log. A
    // command that fails shows its whole log; the loading of the files shows only when
    // it fails.
    void ShowResultsOnly() { resultsOnly_ = true; }

    // Before the ports start; their index is the order of the calls.
    void AddPort(const std::string& name);
    // A port that had no name until its port object told it (the profile's).
    void NamePort(std::size_t port, const std::string& name);

    // The port's log (what stdout shows) and its message-box texts (stderr).
    std::ostream& Out(std::size_t port);
    std::ostream& Err(std::size_t port);
    ProgressHook Progress(std::size_t port);

    // A command (or a step before the commands) of the port has ended; a comparison
    // gives the bytes it found different.
    void CommandEnded(std::size_t port, const std::string& command, const std::string& argument, bool ok,
                      const CommandFacts& facts = {});
    // The port is done: what it left without a line end is written.
    void PortEnded(std::size_t port);
    // After every port has ended: a summary per port, in the order of AddPort (with
    // Prefixed and Json).
    void WriteSummaries();
    bool Succeeded(std::size_t port) const;
    // A write to stdout has failed.
    bool OutputFailed() const;

private:
    enum class Channel { Log, Box };
    struct Port;
    class LineBuffer;

    void Line(std::size_t port, Channel channel, const std::string& text);
    // Under the lock: one line of stdout (and of the log file).
    void WriteOut(const Port& port, const std::string& line);
    void WriteErr(const Port& port, const std::string& line);
    void ClearProgress();
    void DrawProgress();
    std::string Prefix(const Port& port) const;

    std::ostream& out_;
    std::ostream& err_;
    OutputForm form_;
    LogFile* log_;
    bool showProgress_;
    std::string loader_;
    bool resultsOnly_ = false;
    bool progressDrawn_ = false; // the line of several ports' labels
    ProgressLine bar_;           // one port's bar
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Port>> ports_;
};

} // namespace tavlik::cli
