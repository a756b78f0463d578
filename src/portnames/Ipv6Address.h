#pragma once
// An IPv6 address in text, read the system's way.

#include <array>
#include <cstdint>
#include <string>

namespace tavlik {

using Ipv6Bytes = std::array<std::uint8_t, 16>;

// False when text is no IPv6 address (without brackets or "%INTERFACE").
bool ParseIpv6Address(const std::string& text, Ipv6Bytes& address);

// fe80::/10.
inline bool IsLinkLocal(const Ipv6Bytes& address) { return address[0] == 0xfe && (address[1] & 0xc0) == 0x80; }

} // namespace tavlik
