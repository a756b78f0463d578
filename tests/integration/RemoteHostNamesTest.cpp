// The HOST of an rfc2217:// name is only ever a host: the network library's own words
// never reach this machine in its place, and the IPv6 forms that the library handles
// badly either connect or say what is wrong.

#include "RealTimeFixture.h"
#include "Ser2net.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

namespace tavlik::test {
namespace {

// Listens on one TCP port of 127.0.0.1 and, where the machine has IPv6, of ::1, and
// counts the connections made; they stay open until it ends.
class LoopbackListener {
public:
    LoopbackListener()
    {
        fds_[0] = ListenOnLoopback(4, port_);
        fds_[1] = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(std::uint16_t(port_));
        const int only = 1;
        if (fds_[1] >= 0 && (setsockopt(fds_[1], IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0 ||
                             bind(fds_[1], reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                             listen(fds_[1], 4) != 0)) {
            close(fds_[1]);
            fds_[1] = -1;
        }
        thread_ = std::thread([this] { Accept(); });
    }
    ~LoopbackListener()
    {
        stop_ = true;
        thread_.join();
        for (const int fd : accepted_)
            close(fd);
        for (const int fd : fds_)
            if (fd >= 0)
                close(fd);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool Listening() const { return fds_[0] >= 0; }
    int Port() const { return port_; }
    int Connections() const { return connections_; }

private:
    void Accept()
    {
        pollfd p[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
        while (!stop_) {
            if (poll(p, 2, 20) <= 0)
                continue;
            for (const pollfd& ready : p) {
                if ((ready.revents & POLLIN) == 0)
                    continue;
                const int fd = accept4(ready.fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    accepted_.push_back(fd);
                    ++connections_;
                }
            }
        }
    }

    int fds_[2] = {-1, -1};
    int port_ = 0;
    std::vector<int> accepted_;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string Name(const std::string& host, int port)
{
    return "rfc2217://" + host + ":" + std::to_string(port) + "?connect-timeout=0.25";
}

TEST_F(RealTime, NoWordOfTheLibrarysAddressSyntaxIsTakenForAHost)
{
    LoopbackListener listener;
    ASSERT_TRUE(listener.Listening());
    for (const char* word : {"ipv4", "ipv6", "ipv6n4", "tcp", "udp", "sctp", "unix"}) {
        SCOPED_TRACE(word);
        const ProcessResult result = Cli({"-p", Name(word, listener.Port()), "version"});
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_NE(result.Err.find("the host \"" + std::string(word) +
                                  "\" is a word of the network library's address syntax"),
                  std::string::npos)
            << result.Err;
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(listener.Connections(), 0) << "a keyword connected to this machine";
}

TEST_F(RealTime, IPv6FormsThatTheLibraryHandlesBadlyConnectOrSayWhy)
{
    LoopbackListener listener;
    ASSERT_TRUE(listener.Listening());

    // The library's IPv6 sockets reach no IPv4 peer: the mapped address goes as IPv4.
    // The listener says nothing, so the connection is made but never opened in full.
    const ProcessResult mapped = Cli({"-p", Name("[::ffff:127.0.0.1]", listener.Port()), "version"});
    EXPECT_EQ(mapped.ExitCode, 1);
    EXPECT_EQ(mapped.Err.find("unreachable"), std::string::npos) << mapped.Err;
    EXPECT_EQ(listener.Connections(), 1);

    // A link-local address on the loopback interface: the system's reason, not a bare
    // "Input/output error".
    const ProcessResult linkLocal = Cli({"-p", Name("[fe80::1%lo]", listener.Port()), "version"});
    EXPECT_EQ(linkLocal.ExitCode, 1);
    EXPECT_NE(linkLocal.Err.find("System: Network is unreachable (errno 101): fe80::1%lo cannot be reached"),
              std::string::npos)
        << linkLocal.Err;

    // Without its interface, a link-local address cannot be reached at all.
    const ProcessResult noInterface = Cli({"-p", Name("[fe80::1]", listener.Port()), "version"});
    EXPECT_NE(noInterface.Err.find("the link-local address fe80::1 needs the interface it is on"), std::string::npos)
        << noInterface.Err;
    EXPECT_EQ(listener.Connections(), 1);
}

} // namespace
} // namespace tavlik::test
