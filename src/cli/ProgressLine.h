#pragma once
// The progress display of a terminal for a run on one port: one line on stderr, redrawn
// in place with "\r", showing the 0..248 bar and the percent label of the window.

#include <functional>
#include <ostream>
#include <string>

namespace tavlik::cli {

// Where a job's progress goes: the bar position and the label of each step.
using ProgressHook = std::function<void(int position, const std::string& label)>;

class ProgressLine {
public:
    // A disabled line draws nothing (stderr is no terminal, --quiet, --trace).
    ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

    void Draw(int position, const std::string& label);
    // Ends a drawn line, leaving it as it stands, so that other output starts on a line
    // of its own.
    void Finish();

private:
    std::ostream& err_;
    bool enabled_;
    bool drawn_ = false;
};

} // namespace tavlik::cli
