#include "portnames/RemotePortName.h"

#include "portnames/Ipv6Address.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tavlik {
namespace {

constexpr double kLongestConnectTimeoutSeconds = 300;

// The words of the connection library's address syntax (address families and
// protocols). It cannot be told that one of them is a host, and in the host's place
// it reads "ipv4" and "ipv6" as its own: the connection then goes to this machine.
constexpr const char* kAddressKeywords[] = {"ipv4", "ipv6", "ipv6n4", "tcp", "udp", "sctp", "unix"};

// The cast matters: the ctype functions are undefined for negative values, which a plain char can
// hold for bytes above 127.
bool IsNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// Names and IPv4 addresses; nothing that the connection string would read as a
// separator of its own.
bool CheckHostName(const std::string& host, std::string& problem)
{
    // An empty host would pass this test, so the caller has to reject it beforehand.
    if (!std::all_of(host.begin(), host.end(), IsNameCharacter)) {
        problem = "the host \"" + host + "\" holds a character a host name cannot";
        return false;
    }
    if (std::find(std::begin(kAddressKeywords), std::end(kAddressKeywords), host) != std::end(kAddressKeywords)) {
        problem = "the host \"" + host +
                  "\" is a word of the network library's address syntax, which it never takes for a host; "
                  "give the machine's full name or its address";
        return false;
    }
    return true;
}

// An IPv6 address, with "%INTERFACE" where it is link-local.
bool CheckIpv6Address(const std::string& host, std::string& problem)
{
    // For "fe80::1%eth0" the address is "fe80::1" and the interface "eth0". Without a % the
    // position is npos and substr takes the whole host.
    const std::size_t percent = host.find('%');
    const std::string address = host.substr(0, percent);
    Ipv6Bytes parsed{};
    if (!ParseIpv6Address(address, parsed)) {
        problem = "the brackets hold an IPv6 address, not \"" + host + "\"";
        return false;
    }
    if (percent != std::string::npos) {
        const std::string interface = host.substr(percent + 1);
        if (interface.empty() || !std::all_of(interface.begin(), interface.end(), IsNameCharacter)) {
            problem = "\"" + interface + "\" after the % of " + address + " is no interface name";
            // A link-local address is valid on every interface separately, so without a name after
            // the % it does not say where to connect. An interface given with another kind of
            // address is accepted too.
            return false;
        }
    } else if (IsLinkLocal(parsed)) {
        problem = "the link-local address " + address + " needs the interface it is on, as [" + address +
                  "%eth0]:PORT";
        return false;
    }
    return true;
}

bool ParsePortNumber(const std::string& text, std::uint16_t& port)
{
    // Five digits reach 99999 at most, so the sum cannot overflow before the range test, which
    // then turns away 65536 and 0. Leading zeros count as digits: "00080" is 80.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + unsigned(c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = std::uint16_t(value);
    return true;
}

// Decimal only: digits with at most one point, no sign, exponent or hexadecimal.
bool ParseSeconds(const std::string& text, std::int64_t& micros)
{
    const auto digits = std::count_if(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    const auto points = std::count(text.begin(), text.end(), '.');
    // The text must consist of the counted digits and points and nothing else, which shuts out the
    // signs, exponents, "inf" and hexadecimal forms that strtod would accept. "5." and ".5" both
    // pass.
    if (digits == 0 || points > 1 || std::size_t(digits + points) != text.size())
        return false;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > kLongestConnectTimeoutSeconds)
        return false;
    // "2.5" becomes 2500000. A value such as "0.0000001" is above zero but rounds to 0
    // microseconds, hence the second test on the result.
    micros = std::int64_t(std::llround(seconds * 1e6));
    return micros > 0;
}

bool ParseOptions(const std::string& text, RemotePortName& name, std::string& problem)
{
    std::size_t start = 0;
    // The bound includes text.size() so that an empty last option is still seen and refused:
    // "connect-timeout=2&" has 18 characters, the second round starts at 18 and finds "". Without
    // the '&' the next start is 18 for 17 characters and the loop ends.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('&', start), text.size());
        const std::string option = text.substr(start, end - start);
        const std::size_t equals = option.find('=');
        // An option without '=' is all key, so a bare "connect-timeout" fails for its empty value.
        // When the option is repeated, the last one wins.
        const std::string key = option.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : option.substr(equals + 1);
        if (key == "connect-timeout") {
            if (!ParseSeconds(value, name.ConnectTimeoutMicros)) {
                problem = "connect-timeout wants decimal seconds above 0 and at most 300, not \"" + value + "\"";
                return false;
            }
        } else {
            problem = "unknown option \"" + option + "\" (known: connect-timeout=SECONDS)";
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

bool IsRemotePortName(const std::string& portName)
{
    // With 0 as the starting position rfind can only match at the very beginning, so the rest of a
    // long name is not searched.
    return portName.rfind(kRemotePortPrefix, 0) == 0;
}

std::optional<RemotePortName> ParseRemotePortName(const std::string& portName, std::string& problem)
{
    problem.clear();
    if (!IsRemotePortName(portName)) {
        problem = "the name does not begin with rfc2217://";
        return std::nullopt;
    }
    const std::string rest = portName.substr(std::string(kRemotePortPrefix).size());
    const std::size_t question = rest.find('?');
    const std::string address = rest.substr(0, question);

    RemotePortName name;
    std::string portText;
    const bool bracketed = !address.empty() && address.front() == '[';
    if (bracketed) {
        // [IPv6]:PORT
        const std::size_t close = address.find(']');
        // The size test comes before the character after the bracket is read. For "[::1]:4000"
        // close is 4, the host is the three characters after '[' and the port starts at 6.
        if (close == std::string::npos || close + 1 >= address.size() || address[close + 1] != ':') {
            problem = "an IPv6 address is written [ADDRESS]:PORT";
            return std::nullopt;
        }
        name.Host = address.substr(1, close - 1);
        portText = address.substr(close + 2);
    } else {
        const std::size_t colon = address.rfind(':');
        if (colon == std::string::npos) {
            problem = "the port number is missing (rfc2217://HOST:PORT)";
            return std::nullopt;
        }
        name.Host = address.substr(0, colon);
        portText = address.substr(colon + 1);
        // The split is at the last colon, so a colon left in the host means an IPv6 address
        // without brackets: "::1:4000" would otherwise be read as host "::1", though it is an
        // address in itself.
        if (name.Host.find(':') != std::string::npos) {
            problem = "an IPv6 address is written [ADDRESS]:PORT";
            return std::nullopt;
        }
    }
    if (name.Host.empty()) {
        problem = "the host is missing (rfc2217://HOST:PORT)";
        return std::nullopt;
    }
    if (!(bracketed ? CheckIpv6Address(name.Host, problem) : CheckHostName(name.Host, problem)))
        return std::nullopt;
    if (!ParsePortNumber(portText, name.Port)) {
        problem = "the port \"" + portText + "\" is not a number from 1 to 65535";
        return std::nullopt;
    }
    if (question != std::string::npos && !ParseOptions(rest.substr(question + 1), name, problem))
        return std::nullopt;
    return name;
}

} // namespace tavlik
