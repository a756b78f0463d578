#pragma once
// A pseudo-terminal for real-time tests of the POSIX device: the test holds the master,
// the device under test opens the slave like any serial port.

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavlik::test {

class Pty {
public:
    Pty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            slave_ = ptsname(master_);
    }
    ~Pty() { CloseMaster(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& SlavePath() const { return slave_; }
    void CloseMaster()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }
    void Send(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the slave has written, waiting at most waitMs for the first byte.
    std::vector<std::uint8_t> Receive(int waitMs = 500)
    {
        std::vector<std::uint8_t> got;
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, got.empty() ? waitMs : 20) > 0) {
            std::uint8_t buffer[256];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

private:
    int master_ = -1;
    std::string slave_;
};

} // namespace tavlik::test
