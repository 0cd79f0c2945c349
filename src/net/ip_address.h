// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// IPv4 and IPv6 addresses as the resolver gives them and connect takes
// them, and the short list of them that one name stands for.
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

namespace qvl {

struct IpAddress {
  int family = AF_UNSPEC;        // AF_INET or AF_INET6
  unsigned char bytes[16] = {};  // network order; IPv4 uses the first four
};

IpAddress Ipv4Address(std::uint32_t networkOrder);

// The addresses of one name in the resolver's order; more are dropped.
struct AddressList {
  static constexpr int kCapacity = 8;
  IpAddress items[kCapacity];
  int count = 0;

  void Add(const IpAddress& address);
  // The first IPv4 address, network order; false when there is none.
  [[nodiscard]] bool FirstIpv4(std::uint32_t& address) const;
};

// An IPv6 literal, with or without brackets ("::1", "[::1]").
[[nodiscard]] bool ParseIpv6Literal(const char* text, IpAddress& out);
// address and port as a socket address for connect; returns its length.
socklen_t ToSocketAddress(const IpAddress& address, int port, sockaddr_storage& out);
// "127.0.0.1" or "::1"; empty when it cannot be written.
void FormatIpAddress(const IpAddress& address, char* out, std::size_t size);

}  // namespace qvl
