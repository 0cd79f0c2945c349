// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asynchronous host name resolution to IPv6 and IPv4 addresses. Begin never blocks; finished
// requests are collected with TakeReply and matched to their slot by the
// request number.
#include <cstdint>
#include <functional>
#include <memory>

#include "net/ip_address.h"

namespace qvl {

struct ResolverReply {
  std::uint32_t request = 0;
  // 0 on success; then addresses holds what the name stands for, in the
  // resolver's order. A resolver may instead give one IPv4 address, network
  // order, in address and leave the list empty.
  int error = 0;
  std::uint32_t address = 0;
  AddressList addresses;
};

class Resolver {
 public:
  virtual ~Resolver() = default;
  // Starts resolving name; returns a non-zero request number, or 0 when the
  // request is refused.
  virtual std::uint32_t Begin(const char* name) = 0;
  // Hands over one finished request, if there is one; never waits.
  [[nodiscard]] virtual bool TakeReply(ResolverReply& reply) = 0;
  // Abandons a request; its reply, if it still comes, is dropped.
  virtual void Cancel(std::uint32_t request) = 0;
  // wake is called, from any thread, whenever a reply becomes ready for
  // TakeReply, until it is replaced (empty: no calls); once this returns the
  // previous one is never called again. A resolver whose replies appear only
  // within its own calls need not call it.
  virtual void SetReplyWake(std::function<void()> wake) { (void)wake; }
};

// The system resolver (getaddrinfo on a thread per request, both address
// families).
std::unique_ptr<Resolver> MakeSystemResolver();

}  // namespace qvl
