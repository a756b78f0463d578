/*
 * Turns what the ports write into whole lines and sends them to the shared stdout, stderr and log
 * file. Text put into a port's stream collects in a LineBuffer, which calls Line at each line
 * feed; Line keeps the line for the running command and may print it at once. CommandEnded makes a
 * JSON record or a bare result of the kept lines and empties them for the next command. PortEnded
 * flushes what is left, and WriteSummaries comes last. One mutex guards the ports and the shared
 * streams, and the private writers expect it to be held already.
 */
#include "cli/RunOutput.h"

#include <optional>
#include <streambuf>

namespace tavlik::cli {
namespace {

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

} // namespace

// Splits what a port writes into lines for RunOutput::Line.
class RunOutput::LineBuffer final : public std::streambuf {
public:
    LineBuffer(RunOutput& output, std::size_t port, Channel channel) : output_(output), port_(port), channel_(channel) {}
    // Hands on text that never got its line feed; with nothing pending, no empty line is made.
    void FlushPartial()
    {
        if (!pending_.empty())
            Emit();
    }

protected:
    // A flush of the port's stream fails once stdout has failed: its lines no longer
    // reach the reader.
    int sync() override { return channel_ == Channel::Log && output_.OutputFailed() ? -1 : 0; }
    // No put area is ever set, so every single character put into the stream lands here. Of
    // "ab\ncd", "ab" is emitted and "cd" stays pending.
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        if (ch == '\n')
            Emit();
        else
            pending_ += ch;
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i)
            overflow(traits_type::to_int_type(text[i]));
        return count;
    }

private:
    // Line takes the output's mutex, so nothing may write to a port's stream while holding it.
    void Emit()
    {
        output_.Line(port_, channel_, pending_);
        pending_.clear();
    }

    RunOutput& output_;
    std::size_t port_;
    Channel channel_;
    std::string pending_;
};

// The streams point at the buffers beside them, so the buffers are declared first and a Port must
// stay at one address; ports_ therefore holds it by pointer.
struct RunOutput::Port {
    Port(RunOutput& output, std::size_t index, std::string name)
        : Name(std::move(name)),
          OutBuffer(output, index, Channel::Log),
          ErrBuffer(output, index, Channel::Box),
          OutStream(&OutBuffer),
          ErrStream(&ErrBuffer)
    {
    }
    std::string Name;
    LineBuffer OutBuffer;
    LineBuffer ErrBuffer;
    std::ostream OutStream;
    std::ostream ErrStream;
    // The command running now: its lines so far and when it began.
    std::vector<std::string> Log;
    std::vector<std::string> Box;
    // Runs from AddPort at first, so the time of the first command includes whatever came before
    // it.
    SteadyClock::time_point CommandStart = SteadyClock::now();
    SteadyClock::time_point Start = SteadyClock::now();
    double Seconds = 0;
    bool Failed = false;
    std::string FailedCommand;
    std::string FailedText;
    std::string ProgressLabel;
};

RunOutput::RunOutput(std::ostream& out, std::ostream& err, OutputForm form, LogFile* log, bool showProgress,
                     std::string loader)
    : out_(out), err_(err), form_(form), log_(log), showProgress_(showProgress), loader_(std::move(loader)),
      bar_(err, showProgress)
{
}

// Defined here because destroying ports_ needs the complete Port type.
RunOutput::~RunOutput() = default;

void RunOutput::AddPort(const std::string& name)
{
    const std::lock_guard lock(mutex_);
    ports_.push_back(std::make_unique<Port>(*this, ports_.size(), name));
}

void RunOutput::NamePort(std::size_t port, const std::string& name)
{
    const std::lock_guard lock(mutex_);
    ports_[port]->Name = name;
}

// The lock covers the lookup only. Text pending in a port's buffer has no lock, so one thread at a
// time may write to its stream.
std::ostream& RunOutput::Out(std::size_t port)
{
    const std::lock_guard lock(mutex_);
    return ports_[port]->OutStream;
}

std::ostream& RunOutput::Err(std::size_t port)
{
    const std::lock_guard lock(mutex_);
    return ports_[port]->ErrStream;
}

ProgressHook RunOutput::Progress(std::size_t port)
{
    // The hook keeps a bare pointer to this object and must not be called after it is gone.
    return [this, port](int position, const std::string& label) {
        const std::lock_guard lock(mutex_);
        ports_[port]->ProgressLabel = label;
        if (!showProgress_)
            return;
        if (ports_.size() == 1)
            bar_.Draw(position, label);
        else
            DrawProgress();
    };
}

// Json gets the prefix too, because box texts go to stderr as plain lines even then; WriteOut
// leaves it off for the objects.
std::string RunOutput::Prefix(const Port& port) const
{
    return form_ == OutputForm::Text ? std::string() : port.Name + ": ";
}

void RunOutput::Line(std::size_t index, Channel channel, const std::string& text)
{
    const std::lock_guard lock(mutex_);
    Port& port = *ports_[index];
    if (channel == Channel::Log) {
        // Kept in every form: CommandEnded needs the lines for the record, the result or the
        // failure text.
        port.Log.push_back(text);
        if (form_ != OutputForm::Json && !resultsOnly_)
            WriteOut(port, text);
    } else {
        port.Box.push_back(text);
        WriteErr(port, Prefix(port) + text);
    }
}

// Needs the mutex held. The progress is cleared first and the line flushed before it is drawn
// again, since both streams may share one terminal.
void RunOutput::WriteOut(const Port& port, const std::string& line)
{
    ClearProgress();
    // JSON objects name their port themselves.
    out_ << (form_ == OutputForm::Json ? std::string() : Prefix(port)) << line << '\n' << std::flush;
    if (log_ != nullptr)
        log_->Write(port.Name, line);
    if (showProgress_)
        DrawProgress();
}

// Box lines arrive with their prefix and are not written to the log file.
void RunOutput::WriteErr(const Port&, const std::string& line)
{
    ClearProgress();
    err_ << line << '\n' << std::flush;
    if (showProgress_)
        DrawProgress();
}

void RunOutput::ClearProgress()
{
    // One port's bar stays as it stands, and what follows starts on a line of its own.
    if (ports_.size() == 1) {
        bar_.Finish();
        return;
    }
    if (progressDrawn_)
        err_ << "\r\x1b[K" << std::flush;
    progressDrawn_ = false;
}

void RunOutput::DrawProgress()
{
    if (ports_.size() == 1)
        return; // its bar is drawn again by its next step
    std::string line;
    for (const auto& port : ports_) {
        if (port->ProgressLabel.empty())
            continue;
        std::string label = port->ProgressLabel;
        // A label of nothing but blanks gives npos here, which erases it whole and leaves just the
        // port's name.
        label.erase(0, label.find_first_not_of(' '));
        line += (line.empty() ? "" : "  ") + port->Name + " " + label;
    }
    if (line.empty())
        return;
    // Erasing after the text removes the tail of a longer line drawn before.
    err_ << '\r' << line << "\x1b[K" << std::flush;
    progressDrawn_ = true;
}

void RunOutput::CommandEnded(std::size_t index, const std::string& command, const std::string& argument, bool ok,
                             const CommandFacts& facts)
{
    const std::lock_guard lock(mutex_);
    Port& port = *ports_[index];
    // Cleared before any line is written, or the redraw in WriteOut would show the ended command's
    // label again.
    port.ProgressLabel.clear();
    if (form_ == OutputForm::Json) {
        CommandRecord record{port.Name, command, argument, ok, port.Log, port.Box, SecondsSince(port.CommandStart),
                             facts, loader_};
        WriteOut(port, CommandRecordJson(record));
    } else if (resultsOnly_) {
        // Line held these lines back, so a failed command prints them all now and a good one just
        // its last.
        if (!ok)
            for (const std::string& line : port.Log)
                WriteOut(port, line);
        else if (command != kLoadStep && !port.Log.empty())
            WriteOut(port, port.Log.back());
    }
    // The first failure is the one kept for the summary; later ones leave it untouched.
    if (!ok && !port.Failed) {
        port.Failed = true;
        port.FailedCommand = command;
        // The command's last words say best what went wrong.
        port.FailedText = !port.Log.empty() ? port.Log.back() : !port.Box.empty() ? port.Box.back() : "";
    }
    port.Log.clear();
    port.Box.clear();
    port.CommandStart = SteadyClock::now();
}

void RunOutput::PortEnded(std::size_t index)
{
    Port* port = nullptr;
    {
        const std::lock_guard lock(mutex_);
        // The pointer stays good after the lock is released, because ports_ owns each Port
        // separately and none is removed.
        port = ports_[index].get();
    }
    // Outside the lock: a partial line goes through Line, which takes it.
    port->OutBuffer.FlushPartial();
    port->ErrBuffer.FlushPartial();
    const std::lock_guard lock(mutex_);
    port->Seconds = SecondsSince(port->Start);
    port->ProgressLabel.clear();
}

void RunOutput::WriteSummaries()
{
    const std::lock_guard lock(mutex_);
    ClearProgress();
    // Keeps WriteOut from drawing the labels again below each summary.
    showProgress_ = false;
    for (const auto& port : ports_) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f s", port->Seconds);
        // Text gets no summary. Prefixed gives "A: ok, 1.50 s" for a port A that took 1.5 seconds
        // without a failure.
        if (form_ == OutputForm::Json)
            WriteOut(*port, PortSummaryJson({port->Name, !port->Failed, port->FailedCommand, port->FailedText,
                                             port->Seconds}));
        else if (form_ == OutputForm::Prefixed)
            WriteOut(*port, (port->Failed ? "FAILED " + port->FailedCommand + ": " + port->FailedText + ", "
                                              : std::string("ok, ")) +
                                seconds);
    }
}

bool RunOutput::OutputFailed() const
{
    const std::lock_guard lock(mutex_);
    return out_.bad();
}

bool RunOutput::Succeeded(std::size_t port) const
{
    const std::lock_guard lock(mutex_);
    return !ports_[port]->Failed;
}

} // namespace tavlik::cli
