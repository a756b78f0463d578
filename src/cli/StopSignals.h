#pragma once
// The signals that stop a run (Ctrl-C, kill, a closed terminal or SSH session,
// Ctrl-\): each is noted, so that the run ends at its next step with the port put back
// as it was found, instead of ending the process with the port at the job's settings.
// A closed stdout is not a signal at all: its write fails and the run stops.

#include <atomic>

namespace tavlik::cli {

// Read by the threads of every port while the handler may write it.
using StopFlag = std::atomic<int>;
static_assert(StopFlag::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

// Installs the handlers once for the process (a second stop signal then ends it at
// once) and ignores SIGPIPE. Returns the flag: the number of the first stop signal,
// 0 until one has come.
StopFlag& CatchStopSignals();

} // namespace tavlik::cli
