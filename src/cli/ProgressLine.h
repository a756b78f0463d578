#pragma once
// The progress display of a terminal: one line on stderr, redrawn in place with "\r",
// showing the 0..248 bar and the percent label of the window.

#include <ostream>
#include <string>

namespace tavlik::cli {

class ProgressLine {
public:
    // A disabled line draws nothing (stderr is no terminal, --quiet, --trace).
    ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

    void SetPosition(int position) { position_ = position; }
    // The label comes last in every unit of a job, so that is when the line is drawn.
    void SetLabel(const std::string& label);
    // Ends a drawn line, leaving it as it stands, so that other output starts on a line
    // of its own.
    void Finish();

private:
    std::ostream& err_;
    bool enabled_;
    bool drawn_ = false;
    int position_ = 0;
};

} // namespace tavlik::cli
