#pragma once
// A Unix socket on which a test tells the rig what a pseudo-terminal cannot carry:
// resets (simavr sees no DTR through a pty), line errors, and questions about the
// simulated chip. One line a request, one line an answer. Served from the run loop,
// between instructions, so that requests act at a definite point of simulated time.

#include <functional>
#include <optional>
#include <string>

namespace tavlik::avrsim {

class ControlSocket {
public:
    // answer gives the reply to a request (without its "\n"), or nothing while the
    // request must wait (it is asked again at the next Service).
    using Answer = std::function<std::optional<std::string>(const std::string& request)>;

    ControlSocket() = default;
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    bool Listen(const std::string& path, std::string& error);
    // Takes a new client, reads what it sent, answers what can be answered.
    void Service(const Answer& answer);

private:
    void Drop();
    bool Flush();
    std::string path_;
    int listener_ = -1;
    int client_ = -1;
    std::string input_;
    std::string output_; // answers the socket has not taken yet
    std::optional<std::string> waiting_;
};

} // namespace tavlik::avrsim
