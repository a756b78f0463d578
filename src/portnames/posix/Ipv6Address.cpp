#include "portnames/Ipv6Address.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace tavlik {

bool ParseIpv6Address(const std::string& text, Ipv6Bytes& address)
{
    in6_addr parsed{};
    if (inet_pton(AF_INET6, text.c_str(), &parsed) != 1)
        return false;
    std::memcpy(address.data(), &parsed, address.size());
    return true;
}

} // namespace tavlik
