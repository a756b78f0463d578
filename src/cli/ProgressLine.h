#pragma once
// The progress display of a terminal: one line on stderr, redrawn in place with "\r",
// showing the 0..248 bar and the percent label of the window.

#include <functional>
#include <ostream>
#include <string>

namespace tavlik::cli {

// Takes the bar position and the label of each step instead of a line of its own.
using ProgressHook = std::function<void(int position, const std::string& label)>;

class ProgressLine {
public:
    // A disabled line draws nothing (stderr is no terminal, --quiet, --trace). With a
    // hook, the hook gets every step instead, enabled or not.
    ProgressLine(std::ostream& err, bool enabled, ProgressHook hook = {})
        : err_(err), enabled_(enabled), hook_(std::move(hook))
    {
    }

    void SetPosition(int position) { position_ = position; }
    // The label comes last in every unit of a job, so that is when the line is drawn.
    void SetLabel(const std::string& label);
    // Ends a drawn line, leaving it as it stands, so that other output starts on a line
    // of its own.
    void Finish();

private:
    std::ostream& err_;
    bool enabled_;
    ProgressHook hook_;
    bool drawn_ = false;
    int position_ = 0;
};

} // namespace tavlik::cli
