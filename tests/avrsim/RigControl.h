#pragma once
// The tests' side of tavlik-avrsim's control socket (--control PATH): resets, line
// errors, bursts, and what the simulated chip holds. One request a line, one answer a
// line; an answer that starts with "error:" fails the test's expectation.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tavlik::test {

class RigControl {
public:
    RigControl() = default;
    ~RigControl()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    RigControl(const RigControl&) = delete;
    RigControl& operator=(const RigControl&) = delete;

    bool Connect(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    // The answer, or nothing when the rig did not give one within timeout.
    std::optional<std::string> Ask(const std::string& request, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const std::string line = request + "\n";
        if (fd_ < 0 || send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
            return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const std::size_t end = input_.find('\n'); end != std::string::npos) {
                std::string answer = input_.substr(0, end);
                input_.erase(0, end + 1);
                return answer;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0)
                return std::nullopt;
            char buffer[65536];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            input_.append(buffer, std::size_t(n));
        }
    }
    bool Ok(const std::string& request, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return Ask(request, timeout) == "ok";
    }

    // kind: power-on, external, brown-out, watchdog.
    bool Reset(const std::string& kind) { return Ok("reset " + kind); }
    // kind: framing, parity, overrun; index counts every byte the host has sent, from 0.
    bool LineError(std::uint64_t index, const std::string& kind)
    {
        return Ok("line-error " + std::to_string(index) + " " + kind);
    }
    std::optional<std::uint64_t> Received() { return Number(Ask("received")); }
    // Bytes the chip's receiver lost because the firmware read them too late.
    std::optional<std::uint64_t> Overruns() { return Number(Ask("overruns")); }
    // The core waits for the host's next count bytes, so that they cross the line
    // without a gap however the host's side is scheduled.
    bool Burst(std::size_t count) { return Ok("burst " + std::to_string(count)); }
    // Returns once the line has been quiet this long in simulated time.
    bool Quiet(int millis, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return Ok("quiet " + std::to_string(millis), timeout);
    }
    // The flash as the chip holds it; empty on an error.
    std::vector<std::uint8_t> Flash(std::uint32_t address, std::uint32_t count)
    {
        const std::optional<std::string> hex = Ask("flash " + std::to_string(address) + " " + std::to_string(count));
        std::vector<std::uint8_t> bytes;
        if (!hex || hex->size() != 2 * std::size_t(count))
            return bytes;
        for (std::size_t i = 0; i < hex->size(); i += 2)
            bytes.push_back(std::uint8_t(std::stoul(hex->substr(i, 2), nullptr, 16)));
        return bytes;
    }
    std::optional<std::uint64_t> Lock() { return Number(Ask("lock")); }
    bool SetLock(std::uint8_t lock) { return Ok("lock " + std::to_string(lock)); }
    std::optional<std::uint64_t> Violations() { return Number(Ask("violations")); }
    std::optional<std::uint64_t> OutputCharacterCycles() { return Number(Ask("output-character-cycles")); }

private:
    static std::optional<std::uint64_t> Number(const std::optional<std::string>& text)
    {
        if (!text || text->empty() || text->rfind("error", 0) == 0)
            return std::nullopt;
        return std::stoull(*text, nullptr, 0);
    }

    int fd_ = -1;
    std::string input_;
};

} // namespace tavlik::test
