// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/ip_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace qvl {

IpAddress Ipv4Address(std::uint32_t networkOrder) {
  IpAddress address;
  address.family = AF_INET;
  std::memcpy(address.bytes, &networkOrder, 4);
  return address;
}

void AddressList::Add(const IpAddress& address) {
  // Addresses beyond kCapacity are dropped without notice.
  if (count < kCapacity) items[count++] = address;
}

bool AddressList::FirstIpv4(std::uint32_t& address) const {
  for (int i = 0; i < count; ++i) {
    if (items[i].family == AF_INET) {
      std::memcpy(&address, items[i].bytes, 4);
      return true;
    }
  }
  return false;
}

// Brackets as in a URL are optional: "[::1]" has length 5, so 3 characters are copied. The family
// is set only on success.
bool ParseIpv6Literal(const char* text, IpAddress& out) {
  char bare[64];
  const std::size_t length = std::strlen(text);
  if (length >= 2 && text[0] == '[' && text[length - 1] == ']') {
    if (length - 2 >= sizeof bare) return false;
    std::memcpy(bare, text + 1, length - 2);
    bare[length - 2] = '\0';
  } else if (length < sizeof bare) {
    std::memcpy(bare, text, length + 1);
  } else {
    return false;
  }
  if (::inet_pton(AF_INET6, bare, out.bytes) != 1) return false;
  out.family = AF_INET6;
  return true;
}

// Returns the size of the structure used, not of the whole storage. Any family but AF_INET6 is
// treated as IPv4.
socklen_t ToSocketAddress(const IpAddress& address, int port, sockaddr_storage& out) {
  out = sockaddr_storage{};
  const auto networkPort = htons(static_cast<std::uint16_t>(port));
  if (address.family == AF_INET6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(out);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = networkPort;
    std::memcpy(&v6.sin6_addr, address.bytes, 16);
    return sizeof v6;
  }
  auto& v4 = reinterpret_cast<sockaddr_in&>(out);
  v4.sin_family = AF_INET;
  v4.sin_port = networkPort;
  std::memcpy(&v4.sin_addr, address.bytes, 4);
  return sizeof v4;
}

void FormatIpAddress(const IpAddress& address, char* out, std::size_t size) {
  const int family = address.family == AF_INET6 ? AF_INET6 : AF_INET;
  if (size == 0) return;
  // A buffer too small for the address yields an empty string.
  if (::inet_ntop(family, address.bytes, out, static_cast<socklen_t>(size)) == nullptr) out[0] = '\0';
}

}  // namespace qvl
