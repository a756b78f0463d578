#pragma once
// A scripted RFC 2217 server on 127.0.0.1 that misbehaves: it accepts one connection,
// sends its greeting, then sends one chunk again and again until it is destroyed (or a
// safety limit has passed), and swallows whatever the client sends.

#include "Ser2net.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tavlik::test {

namespace telnet {
inline constexpr std::uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253, kNop = 241;
inline constexpr std::uint8_t kComPort = 44;
} // namespace telnet

class HostileServer {
public:
    HostileServer(std::vector<std::uint8_t> greeting, std::vector<std::uint8_t> chunk,
                  std::chrono::seconds limit = std::chrono::seconds(20))
        : greeting_(std::move(greeting)), chunk_(std::move(chunk))
    {
        listener_ = ListenOnLoopback(1, port_);
        if (listener_ >= 0)
            thread_ = std::thread([this, limit] { Serve(limit); });
    }
    ~HostileServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            close(listener_);
    }
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    bool Listening() const { return listener_ >= 0; }
    std::string PortName(const std::string& options = "") const
    {
        return "rfc2217://127.0.0.1:" + std::to_string(port_) + options;
    }
    // How many times the chunk went out in full: shows that the server kept sending.
    long ChunksSent() const { return chunks_; }

private:
    void Serve(std::chrono::seconds limit)
    {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        pollfd waiting{listener_, POLLIN, 0};
        while (!stop_ && poll(&waiting, 1, 50) == 0) {
        }
        if (stop_)
            return;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        // Blocking sends, as fast as the client takes them; the time-outs only let the
        // threads see the end.
        const timeval tick{0, 50'000};
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
        std::atomic<bool> gone{false};
        std::thread swallower([&] {
            std::uint8_t buffer[4096];
            while (!stop_ && !gone) {
                const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    gone = true;
            }
        });
        const auto going = [&] { return !stop_ && !gone && std::chrono::steady_clock::now() < giveUp; };
        const auto sendAll = [&](const std::vector<std::uint8_t>& bytes) {
            std::size_t sent = 0;
            while (sent < bytes.size() && going()) {
                const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n > 0)
                    sent += std::size_t(n);
                else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    gone = true;
            }
            return sent == bytes.size();
        };
        sendAll(greeting_);
        while (going()) {
            if (sendAll(chunk_))
                ++chunks_;
        }
        stop_ = true;
        swallower.join();
        close(connection);
    }

    std::vector<std::uint8_t> greeting_;
    std::vector<std::uint8_t> chunk_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> chunks_{0};
    std::thread thread_;
};

} // namespace tavlik::test
