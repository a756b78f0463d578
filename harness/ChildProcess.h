#pragma once
// A program run as a child process with its stdout and stderr on pipes, for the
// real-time tests and the benchmark.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tavlik::test {

struct ProcessResult {
    int ExitCode = -1;     // -1 when it did not exit by itself
    bool TimedOut = false; // killed at the time limit
    std::string Out;
    std::string Err;
    std::chrono::steady_clock::duration Elapsed{}; // from start to exit
    rusage Usage{};                                // the child's own CPU time
};

class ChildProcess {
public:
    // argv[0] is the program's path. environment holds "NAME=value" entries that are
    // added to (or replace those of) this process's environment.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    // Stops a child still running and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Why it did not start, when it did not.
    const std::string& Error() const { return error_; }

    // The next line of stdout without its "\n"; nothing at its end or after timeout.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Collects the output until the child exits; kills it once timeout has passed.
    ProcessResult Wait(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL if it has not ended within a second; reaps it.
    void Stop();

private:
    // Reads what is waiting on both pipes, waiting at most timeoutMillis; false once
    // both are closed.
    bool Pump(int timeoutMillis);
    void Reap(int options);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    std::string error_;
    std::chrono::steady_clock::time_point started_;
    std::optional<ProcessResult> ended_;
};

// Runs a program to its end (or its time limit).
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout);

} // namespace tavlik::test
