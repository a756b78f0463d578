#include "PseudoTerminalLine.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavlik::avrsim {
namespace {

// What the core sent while no host read it is lost past this, as on a line nobody
// listens to.
constexpr std::size_t kOutputLimit = 1 << 16;

} // namespace

PseudoTerminalLine::~PseudoTerminalLine()
{
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

bool PseudoTerminalLine::Open(bool holdSlave, std::string& error)
{
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    termios settings{};
    tcgetattr(master_, &settings);
    cfmakeraw(&settings);
    tcsetattr(master_, TCSANOW, &settings);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    slavePath_ = name;
    if (!holdSlave) {
        close(slave_);
        slave_ = -1;
    }
    return true;
}

void PseudoTerminalLine::Receive(const std::function<void(std::uint8_t)>& take)
{
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return; // nothing waiting (EAGAIN), or an interrupted read: next time
        RefreshFrame();
        for (ssize_t i = 0; i < n; ++i)
            take(buffer[i]);
    }
}

bool PseudoTerminalLine::HostOpened()
{
    if (slave_ >= 0)
        return false;
    pollfd state{master_, 0, 0};
    poll(&state, 1, 0);
    const bool present = !(state.revents & POLLHUP);
    const bool opened = present && !hostPresent_;
    hostPresent_ = present;
    if (opened) {
        // What the core sent to nobody; what the host has sent already stays.
        output_.clear();
        tcflush(master_, TCOFLUSH);
    }
    return opened;
}

void PseudoTerminalLine::Send(std::uint8_t byte)
{
    if (output_.size() == kOutputLimit)
        output_.pop_front();
    output_.push_back(byte);
}

void PseudoTerminalLine::Transmit()
{
    while (!output_.empty()) {
        std::uint8_t buffer[4096];
        std::size_t count = 0;
        for (auto it = output_.begin(); it != output_.end() && count < sizeof buffer; ++it)
            buffer[count++] = *it;
        const ssize_t n = write(master_, buffer, count);
        if (n <= 0)
            return; // the terminal is full (EAGAIN): next time
        output_.erase(output_.begin(), output_.begin() + n);
    }
}

} // namespace tavlik::avrsim
