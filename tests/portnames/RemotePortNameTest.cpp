// The rfc2217:// port names: what is read from them, what is refused and why, and the
// open report's line for each way a connection fails.
#include "portnames/OpenFailureReason.h"
#include "portnames/PortNames.h"
#include "portnames/RemotePortName.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tavlik::test {
namespace {

TEST(RemotePortName, ReadsHostPortAndConnectTimeout)
{
    // TimeoutMicros is in microseconds while the option in the name is in seconds, so 0.25 in a
    // name becomes 250'000 here.
    struct Case {
        const char* Name;
        const char* Host;
        int Port;
        std::int64_t TimeoutMicros;
    };
    // Brackets only delimit the address: "[::1]:65535" gives the host "::1", without them, and
    // port 65535. An interface after '%' stays part of the host. The port rows include both ends
    // of the valid range, 1 and 65535, and a name without the option gets the default timeout.
    const Case cases[] = {
        {"rfc2217://127.0.0.1:4000", "127.0.0.1", 4000, kDefaultConnectTimeoutMicros},
        {"rfc2217://board-7.lab.example:1", "board-7.lab.example", 1, kDefaultConnectTimeoutMicros},
        {"rfc2217://[::1]:65535", "::1", 65535, kDefaultConnectTimeoutMicros},
        {"rfc2217://[fe80::1%eth0]:2000?connect-timeout=2", "fe80::1%eth0", 2000, 2'000'000},
        {"rfc2217://host:4000?connect-timeout=0.25", "host", 4000, 250'000},
        {"rfc2217://host:4000?connect-timeout=.5", "host", 4000, 500'000},
        {"rfc2217://host:4000?connect-timeout=16", "host", 4000, 16'000'000},
        // IPv4-mapped: the link connects to the IPv4 address it stands for.
        {"rfc2217://[::ffff:127.0.0.1]:1", "::ffff:127.0.0.1", 1, kDefaultConnectTimeoutMicros},
        {"rfc2217://[fe80::1%lo]:1", "fe80::1%lo", 1, kDefaultConnectTimeoutMicros},
        // Near the library's words, but host names.
        {"rfc2217://IPV4:1", "IPV4", 1, kDefaultConnectTimeoutMicros},
        {"rfc2217://ipv4.lab:1", "ipv4.lab", 1, kDefaultConnectTimeoutMicros},
    };
    for (const Case& c : cases) {
        std::string problem;
        const std::optional<RemotePortName> name = ParseRemotePortName(c.Name, problem);
        // Has to be an ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(name) << c.Name << ": " << problem;
        EXPECT_EQ(name->Host, c.Host) << c.Name;
        EXPECT_EQ(name->Port, c.Port) << c.Name;
        EXPECT_EQ(name->ConnectTimeoutMicros, c.TimeoutMicros) << c.Name;
        EXPECT_TRUE(IsRemotePortName(c.Name));
        EXPECT_EQ(DevicePathForPort(c.Name), "") << "not a device under /dev";
        EXPECT_EQ(PortNumberOfName(c.Name), 0u) << "its TCP port is no COM number";
    }
}

TEST(RemotePortName, RefusesMalformedNamesSayingWhatIsWrong)
{
    struct Case {
        const char* Name;
        const char* Problem; // a part of the explanation
    };
    // Several rows begin with a valid value and are refused for what follows, such as 40a0, 2s and
    // 1.5.2, so a number has to use up its whole field. Others sit just outside a limit: ports 0
    // and 65536, timeouts 0 and 301. An IPv6 address without brackets is refused because its own
    // colons cannot be told from the one before the port.
    const Case cases[] = {
        {"rfc2217://host", "port number is missing"},
        {"rfc2217://:4000", "host is missing"},
        {"rfc2217://host:0", "not a number from 1 to 65535"},
        {"rfc2217://host:65536", "not a number from 1 to 65535"},
        {"rfc2217://host:40a0", "not a number"},
        {"rfc2217://host:", "not a number"},
        {"rfc2217://::1:4000", "[ADDRESS]:PORT"},
        {"rfc2217://[::1]4000", "[ADDRESS]:PORT"},
        // Nothing that the library's connection string would read as its own syntax.
        {"rfc2217://host,stdio(self):4000", "a character a host name cannot"},
        {"rfc2217://ho st:4000", "a character a host name cannot"},
        {"rfc2217://host(x):4000", "a character a host name cannot"},
        {"rfc2217://host:4000?connect-timeout=0", "seconds above 0"},
        {"rfc2217://host:4000?connect-timeout=301", "at most 300"},
        {"rfc2217://host:4000?connect-timeout=-1", "seconds above 0"},
        {"rfc2217://host:4000?connect-timeout=2s", "seconds above 0"},
        {"rfc2217://host:4000?connect-timeout=nan", "seconds above 0"},
        // Decimal only.
        {"rfc2217://host:4000?connect-timeout=0x10", "decimal seconds"},
        {"rfc2217://host:4000?connect-timeout=1e1", "decimal seconds"},
        {"rfc2217://host:4000?connect-timeout=+1", "decimal seconds"},
        {"rfc2217://host:4000?connect-timeout=1.5.2", "decimal seconds"},
        {"rfc2217://host:4000?connect-timeout= 1", "decimal seconds"},
        {"rfc2217://host:4000?connect-timeout=.", "decimal seconds"},
        // Every word of the network library's address syntax: an address family or a
        // protocol, never a host ("ipv4" alone connected to this machine).
        {"rfc2217://ipv4:4000", "word of the network library's address syntax"},
        {"rfc2217://ipv6:4000", "word of the network library's address syntax"},
        {"rfc2217://ipv6n4:4000", "word of the network library's address syntax"},
        {"rfc2217://tcp:4000", "word of the network library's address syntax"},
        {"rfc2217://udp:4000", "word of the network library's address syntax"},
        {"rfc2217://sctp:4000", "word of the network library's address syntax"},
        {"rfc2217://unix:4000", "word of the network library's address syntax"},
        // Brackets hold an IPv6 address, a link-local one with its interface.
        {"rfc2217://[board]:4000", "the brackets hold an IPv6 address, not \"board\""},
        {"rfc2217://[ipv4]:4000", "the brackets hold an IPv6 address"},
        {"rfc2217://[127.0.0.1]:4000", "the brackets hold an IPv6 address"},
        {"rfc2217://[fe80::1]:4000", "the link-local address fe80::1 needs the interface it is on"},
        {"rfc2217://[fe80::1%]:4000", "is no interface name"},
        {"rfc2217://[fe80::1%e(0)]:4000", "is no interface name"},
        {"rfc2217://host%eth0:4000", "a character a host name cannot"},
        {"rfc2217://host:4000?baud=9600", "unknown option \"baud=9600\""},
        {"rfc2217://host:4000?", "unknown option \"\""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a row which sets no explanation cannot pass on the text
        // of the row before it.
        std::string problem;
        // EXPECT is enough here, since nothing is dereferenced, and the remaining rows still run
        // after a failure.
        EXPECT_FALSE(ParseRemotePortName(c.Name, problem)) << c.Name;
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << c.Name << ": " << problem;
    }
    std::string problem;
    EXPECT_FALSE(IsRemotePortName("/dev/ttyUSB0"));
    // The scheme is matched with its case, unlike COM names, where "com3" works as well.
    EXPECT_FALSE(IsRemotePortName("RFC2217://host:1"));
    // The parser also accepts being called with a name that is not remote, and returns no value
    // for it.
    EXPECT_FALSE(ParseRemotePortName("ttyUSB0", problem));
}

TEST(RemotePortName, TheOpenReportSaysWhichWayTheConnectionFailed)
{
    // The host, the port and the timeout all reappear in the advice below, 1.5 as "within 1.5 s",
    // so the report has to read them back out of the name; the error number alone does not carry
    // them.
    const std::string name = "rfc2217://board.lab:4000?connect-timeout=1.5";
    struct Case {
        int Error;
        const char* Advice;
    };
    // ENXIO stands for a host name that could not be resolved and EIO for a failure of unknown
    // cause. The two unreachable errors share one sentence and differ only in the errno printed
    // before it.
    const Case cases[] = {
        {ENXIO, "the host name board.lab is not known."},
        {ECONNREFUSED, "board.lab refused the connection: nothing serves port 4000 there."},
        {ETIMEDOUT, "board.lab did not answer within 1.5 s"},
        {EHOSTUNREACH, "board.lab cannot be reached from this machine."},
        {ENETUNREACH, "board.lab cannot be reached from this machine."},
        {ECONNRESET, "board.lab closed the connection on port 4000 at once"},
        {EIO, "the connection to board.lab failed, and the network library does not say why."},
    };
    for (const Case& c : cases) {
        const std::string line = OpenFailureReason(name, c.Error);
        // With a start position of 0, rfind can only match at the very beginning, so this is a
        // test for the prefix.
        EXPECT_EQ(line.rfind("\nSystem: ", 0), 0u) << line;
        // The number and the advice are searched as one string, so they must stand next to each
        // other. On Linux, where ECONNREFUSED is 111, that is "(errno 111): board.lab refused the
        // connection" and so on.
        EXPECT_NE(line.find("(errno " + std::to_string(c.Error) + "): " + c.Advice), std::string::npos) << line;
    }
    EXPECT_NE(OpenFailureReason("rfc2217://board.lab", EINVAL).find("port number is missing"), std::string::npos);
}

} // namespace
} // namespace tavlik::test
