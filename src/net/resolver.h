#pragma once
// Asynchronous host name resolution to IPv4. Begin never blocks; finished
// requests are collected with TakeReply and matched to their slot by the
// request number.
#include <cstdint>
#include <functional>
#include <memory>

namespace qvl {

struct ResolverReply {
  std::uint32_t request = 0;
  // 0 on success; then address holds the first IPv4 address, network order.
  int error = 0;
  std::uint32_t address = 0;
};

class Resolver {
 public:
  virtual ~Resolver() = default;
  // Starts resolving name; returns a non-zero request number, or 0 when the
  // request is refused.
  virtual std::uint32_t Begin(const char* name) = 0;
  // Hands over one finished request, if there is one; never waits.
  virtual bool TakeReply(ResolverReply& reply) = 0;
  // Abandons a request; its reply, if it still comes, is dropped.
  virtual void Cancel(std::uint32_t request) = 0;
  // wake is called, from any thread, whenever a reply becomes ready for
  // TakeReply, until it is replaced (empty: no calls); once this returns the
  // previous one is never called again. A resolver whose replies appear only
  // within its own calls need not call it.
  virtual void SetReplyWake(std::function<void()> wake) { (void)wake; }
};

// The system resolver (getaddrinfo on a thread per request, IPv4 only).
std::unique_ptr<Resolver> MakeSystemResolver();

}  // namespace qvl
