/*
 * Serves a line protocol to one client at a time without blocking the caller. After Listen, a
 * Service call takes a new client, sends leftover output, reads what has arrived and answers
 * complete lines in order. The buffers and the waiting request belong to the current client and go
 * with it in Drop.
 */
#include "ControlSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavlik::avrsim {

// A Unix socket's file outlives its descriptor, so it is unlinked too; left behind, it would make
// the next bind to that path fail.
ControlSocket::~ControlSocket()
{
    Drop();
    if (listener_ >= 0) {
        close(listener_);
        unlink(path_.c_str());
    }
}

bool ControlSocket::Listen(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        error = "the control socket's path is too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    return true;
}

void ControlSocket::Drop()
{
    if (client_ >= 0)
        close(client_);
    client_ = -1;
    input_.clear();
    output_.clear();
    waiting_.reset();
}

bool ControlSocket::Flush()
{
    while (!output_.empty()) {
        // Without MSG_NOSIGNAL a client that has gone would raise SIGPIPE, which by default ends
        // the process.
        const ssize_t n = send(client_, output_.data(), output_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            output_.erase(0, std::size_t(n));
        } else if (n < 0 && errno == EAGAIN) {
            // The socket is full: the rest stays in output_ for the next Service, and true means
            // the client is still there.
            return true;
        } else if (n < 0 && errno != EINTR) {
            Drop();
            return false;
        }
    }
    return true;
}

void ControlSocket::Service(const Answer& answer)
{
    if (listener_ < 0)
        return;
    if (const int client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); client >= 0) {
        Drop(); // one client at a time: the newest
        client_ = client;
    }
    if (client_ < 0 || !Flush())
        return;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(client_, buffer, sizeof buffer);
        if (n > 0) {
            input_.append(buffer, std::size_t(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            Drop();
            return;
        }
        break;
    }
    for (;;) {
        // A request put off earlier is asked again before the next line is taken, so answers keep
        // the order of the requests.
        if (!waiting_) {
            const std::size_t end = input_.find('\n');
            if (end == std::string::npos)
                return;
            waiting_ = input_.substr(0, end);
            input_.erase(0, end + 1);
        }
        const std::optional<std::string> reply = answer(*waiting_);
        if (!reply)
            return;
        waiting_.reset();
        output_ += *reply + "\n";
        if (!Flush())
            return;
    }
}

} // namespace tavlik::avrsim
