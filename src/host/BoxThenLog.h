#pragma once
// The one way to tell the user how something ended: a box with the text, then the
// log line, so that the log keeps what the box said after it is closed.

#include "host/WindowServices.h"

#include <string>

namespace tavlik {

// Box with boxText and flags, then logLine appended as it is (with its line break).
inline void BoxThenLog(WindowServices& ui, const std::string& boxText, unsigned flags,
                       const std::string& logLine)
{
    ui.MessageBox(boxText, flags);
    ui.AppendLog(logLine);
}

// Box with text and flags, then text as a log line.
inline void BoxThenLog(WindowServices& ui, const std::string& text, unsigned flags)
{
    BoxThenLog(ui, text, flags, text + "\r\n");
}

} // namespace tavlik
