#include "line/LatencyTimer.h"

#include <charconv>
#include <filesystem>
#include <fstream>

namespace tavlik {

std::string LatencyTimerHint(const std::string& devicePath, const std::string& sysRoot)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path device = fs::canonical(devicePath, error);
    if (error)
        device = devicePath;
    const std::string name = device.filename().string();
    if (name.empty())
        return {};
    const fs::path timer = fs::path(sysRoot) / "class" / "tty" / name / "device" / "latency_timer";
    std::ifstream in(timer);
    std::string text;
    if (!std::getline(in, text))
        return {};
    int milliseconds = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    if (failed != std::errc() || end == text.data() || milliseconds <= 1)
        return {};
    return name + ": the adapter holds each reply for its latency timer of " + std::to_string(milliseconds) +
           " ms; for the fast link lower it to 1 ms: echo 1 | sudo tee " + timer.string();
}

} // namespace tavlik
