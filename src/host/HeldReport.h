#pragma once
// What a file load or a job reported, held to be shown later, or not: a host that loads
// a file before it knows which part the file is for (the board tells it) shows the
// report of the load that turned out to count, once it knows; a job whose own report
// the host replaces with one of its own shows it only when it fails.

#include "host/NullJobEvents.h"

#include <functional>
#include <vector>

namespace tavlik {

class HeldReport final : public NullJobEvents {
public:
    void Log(const std::string& text) override
    {
        steps_.push_back([text](JobEvents& events) { events.Log(text); });
    }
    void Result(const JobResult& result) override
    {
        if (result.Versions)
            versions_ = result.Versions;
        steps_.push_back([result](JobEvents& events) { events.Result(result); });
    }
    void InputOpened(InputFile file, const std::string& path) override
    {
        steps_.push_back([file, path](JobEvents& events) { events.InputOpened(file, path); });
    }
    void InputLoaded(InputFile file, bool loaded) override
    {
        steps_.push_back([file, loaded](JobEvents& events) { events.InputLoaded(file, loaded); });
    }

    // The versions a link test read, once one has.
    const std::optional<std::array<std::uint8_t, 4>>& Versions() const { return versions_; }

    // Everything held, in the order it came.
    void ShowOn(JobEvents& events) const
    {
        for (const auto& step : steps_)
            step(events);
    }

private:
    std::vector<std::function<void(JobEvents&)>> steps_;
    std::optional<std::array<std::uint8_t, 4>> versions_;
};

} // namespace tavlik
