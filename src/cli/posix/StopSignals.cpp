#include "cli/StopSignals.h"

#include <cerrno>
#include <csignal>

namespace tavlik::cli {
namespace {

// A handler can reach nothing but a static; this is the one thing it touches.
StopFlag stopSignal{0};

void NoteStopSignal(int signal)
{
    const int savedErrno = errno; // the code it interrupted may be about to read it
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    errno = savedErrno;
}

} // namespace

StopFlag& CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    action.sa_flags = SA_RESETHAND; // a second one ends the program at once
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    return stopSignal;
}

} // namespace tavlik::cli
