#pragma once
// The events of a job that nobody watches: questions are answered no, no file is
// chosen or replaced, and everything shown goes nowhere. For the benchmark and other
// hosts without a user; derive to keep what matters (the log, say).

#include "host/JobEvents.h"

namespace tavlik {

class NullJobEvents : public JobEvents {
public:
    void UnitDone(const JobProgress&) override {}
    void AllUnitsDone() override {}
    void Log(const std::string&) override {}
    void Result(const JobResult&) override {}
    bool Ask(const std::string&) override { return false; }
    bool ChoosePath(const FileDialogRequest&, std::string&) override { return false; }
    bool ReplaceExistingFile(const std::string&) override { return false; }
    void InputOpened(InputFile, const std::string&) override {}
    void InputLoaded(InputFile, bool) override {}
};

} // namespace tavlik
