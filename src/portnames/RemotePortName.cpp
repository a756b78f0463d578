#include "portnames/RemotePortName.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tavlik {
namespace {

constexpr double kLongestConnectTimeoutSeconds = 300;

bool ParsePortNumber(const std::string& text, std::uint16_t& port)
{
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

bool ParseSeconds(const std::string& text, std::int64_t& micros)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return false;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > kLongestConnectTimeoutSeconds)
        return false;
    micros = std::int64_t(std::llround(seconds * 1e6));
    return micros > 0;
}

bool ParseOptions(const std::string& text, RemotePortName& name, std::string& problem)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('&', start), text.size());
        const std::string option = text.substr(start, end - start);
        const std::size_t equals = option.find('=');
        const std::string key = option.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : option.substr(equals + 1);
        if (key == "connect-timeout") {
            if (!ParseSeconds(value, name.ConnectTimeoutMicros)) {
                problem = "connect-timeout wants seconds above 0 and at most 300, not \"" + value + "\"";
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
    if (!address.empty() && address.front() == '[') {
        // [IPv6]:PORT
        const std::size_t close = address.find(']');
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
        if (name.Host.find(':') != std::string::npos) {
            problem = "an IPv6 address is written [ADDRESS]:PORT";
            return std::nullopt;
        }
    }
    if (name.Host.empty()) {
        problem = "the host is missing (rfc2217://HOST:PORT)";
        return std::nullopt;
    }
    for (const char c : name.Host) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Names, IPv4 and IPv6 addresses; nothing that the connection string would read
        // as a separator of its own.
        if (!(std::isalnum(u) || c == '.' || c == '-' || c == '_' || c == ':' || c == '%')) {
            problem = "the host \"" + name.Host + "\" holds a character a host name cannot";
            return std::nullopt;
        }
    }
    if (!ParsePortNumber(portText, name.Port)) {
        problem = "the port \"" + portText + "\" is not a number from 1 to 65535";
        return std::nullopt;
    }
    if (question != std::string::npos && !ParseOptions(rest.substr(question + 1), name, problem))
        return std::nullopt;
    return name;
}

} // namespace tavlik
