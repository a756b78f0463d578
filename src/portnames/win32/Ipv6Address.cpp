#include "portnames/Ipv6Address.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace tavlik {

bool ParseIpv6Address(const std::string& text, Ipv6Bytes& address)
{
    IN6_ADDR parsed{};
    if (InetPtonA(AF_INET6, text.c_str(), &parsed) != 1)
        return false;
    std::memcpy(address.data(), &parsed, address.size());
    return true;
}

} // namespace tavlik
