#include "cli/StopSignals.h"

#include <windows.h>

#include <csignal>

namespace tavlik::cli {
namespace {

// A handler can reach nothing but a static; this is the one thing it touches.
StopFlag stopSignal{0};

// The console's events as the signals they stand for elsewhere: Ctrl+C and Ctrl+Break
// interrupt, a closed console window, a logoff or a shutdown hang up.
BOOL WINAPI NoteConsoleEvent(DWORD event)
{
    const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : 1;
    int none = 0;
    if (!stopSignal.compare_exchange_strong(none, signal) && signal == SIGINT)
        return FALSE; // a second one ends the program at once
    if (signal != SIGINT) {
        // Windows ends the process as soon as this returns, and gives it a few seconds:
        // the run puts the port back meanwhile and returns from main, which ends it.
        Sleep(4000);
    }
    return TRUE;
}

} // namespace

StopFlag& CatchStopSignals()
{
    SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
    return stopSignal;
}

} // namespace tavlik::cli
