#pragma once
// A real ser2net on 127.0.0.1, serving one serial device (a tavlik-sim pseudo-terminal)
// as an RFC 2217 port on a free TCP port, for as long as the object lives.

#include "harness/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavlik::test {

// The ser2net program, or nothing when it is not installed where Debian puts it or on PATH.
inline std::optional<std::string> Ser2netProgram()
{
    std::vector<std::string> places = {"/usr/sbin/ser2net", "/usr/bin/ser2net"};
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            places.push_back(list.substr(start, end - start) + "/ser2net");
            start = end + 1;
        }
    }
    for (const std::string& place : places) {
        if (access(place.c_str(), X_OK) == 0)
            return place;
    }
    return std::nullopt;
}

// Why ser2net cannot run here at all, or nothing when it can.
inline std::optional<std::string> Ser2netUnavailable()
{
    const std::optional<std::string> program = Ser2netProgram();
    if (!program)
        return "ser2net is not installed (scripts/install-deps installs it)";
    const ProcessResult version = RunProcess({*program, "-v"}, {}, std::chrono::seconds(10));
    if (version.ExitCode != 0 || version.Out.find("ser2net") == std::string::npos)
        return "ser2net -v does not run: " + version.Out + version.Err;
    return std::nullopt;
}

// 127.0.0.1 at a TCP port (0: any).
inline sockaddr_in LoopbackAddress(int port = 0)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    return address;
}

// A socket listening on a free 127.0.0.1 port with this backlog, its port in port; -1
// when none can be made.
inline int ListenOnLoopback(int backlog, int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress();
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A TCP port on 127.0.0.1 that nothing listens on right now.
inline int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress();
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// True once something accepts connections on the loopback port.
inline bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(port);
    const bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return connected;
}

class Ser2net {
public:
    // Serves device on a free port, or on port when it is given (a server that comes
    // back where it was), with its configuration, pid file and log in directory.
    Ser2net(const std::string& device, const std::filesystem::path& directory, int port = 0)
    {
        const std::optional<std::string> program = Ser2netProgram();
        if (!program)
            return;
        // A port taken between the probe and ser2net's bind: try another.
        for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
            port_ = port > 0 ? port : FreeLoopbackPort();
            const std::filesystem::path config = directory / "ser2net.yaml";
            // As the README serves a board: nodelay, or each reply waits for an acknowledgement.
            std::ofstream(config) << "connection: &board\n"
                                  << "  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1," << port_ << "\n"
                                  << "  connector: serialdev," << device << ",9600e82,local\n";
            // -n: stay in the foreground; -u: no UUCP lock files; -P: a pid file of our own.
            process_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{*program, "-n", "-u", "-c", config.string(), "-P",
                                         (directory / "ser2net.pid").string()},
                std::vector<std::string>{});
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (process_->Started() && std::chrono::steady_clock::now() < giveUp) {
                if (Accepts(port_)) {
                    running_ = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!running_)
                process_.reset();
        }
    }

    bool Running() const { return running_; }
    std::string PortName() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    int Port() const { return port_; }
    // Ends the server (SIGTERM, then SIGKILL), as a machine that goes away would.
    void Kill()
    {
        if (process_)
            process_->Stop();
        running_ = false;
    }

private:
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
    bool running_ = false;
};

} // namespace tavlik::test
