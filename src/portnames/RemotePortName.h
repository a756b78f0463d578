#pragma once
// Port names of serial ports on other machines: rfc2217://HOST:PORT[?OPTIONS], the
// form that serial flashers accept for an RFC 2217 (Telnet COM-PORT-OPTION) server
// such as ser2net.

#include <cstdint>
#include <optional>
#include <string>

namespace tavlik {

inline constexpr const char* kRemotePortPrefix = "rfc2217://";

// How long a connection may take to be made when the name does not say.
inline constexpr std::int64_t kDefaultConnectTimeoutMicros = 5'000'000;

struct RemotePortName {
    std::string Host;    // a name or an address, IPv6 without its brackets
    std::uint16_t Port = 0;
    std::int64_t ConnectTimeoutMicros = kDefaultConnectTimeoutMicros;
};

// True when the name asks for a remote port at all (it may still be malformed).
bool IsRemotePortName(const std::string& portName);

// The parts of "rfc2217://HOST:PORT" with the options "connect-timeout=SECONDS" (a
// decimal number above 0 and at most 300), joined by '&'. HOST is a name or an IPv4
// address, or an IPv6 address in brackets (a link-local one with "%INTERFACE"); never
// a word of the network library's own address syntax. Nothing for a malformed name,
// with what is wrong in problem.
std::optional<RemotePortName> ParseRemotePortName(const std::string& portName, std::string& problem);

} // namespace tavlik
