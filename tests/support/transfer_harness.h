// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a transfer needs around it in a test: crawl settings, the real
// loopback sockets, look-up slots on a resolver that knows no names (no test
// may reach DNS), and a loop that steps a transfer to its end.
#include <poll.h>

#include <cstdint>
#include <deque>

#include "net/host_lookup.h"
#include "net/http_transfer.h"
#include "net/net_context.h"
#include "net/net_settings.h"
#include "net/resolver.h"
#include "net/socket_io.h"

namespace qvl::testing_support {

// Every name fails to resolve, as an unknown host would.
class UnknownNamesResolver final : public Resolver {
 public:
  std::uint32_t Begin(const char*) override {
    pending_.push_back(++last_);
    return last_;
  }
  bool TakeReply(ResolverReply& reply) override {
    if (pending_.empty()) return false;
    reply = ResolverReply{pending_.front(), 1, 0, {}};
    pending_.pop_front();
    return true;
  }
  void Cancel(std::uint32_t) override {}

 private:
  std::uint32_t last_ = 0;
  std::deque<std::uint32_t> pending_;
};

struct NetHarness {
  NetHarness() : slots(resolver) {
    net.settings = &settings;
    net.io = &SystemSocketIo();
    net.lookups = &slots;
    SetNetTimeout(settings, 5000, true);
  }
  NetSettings settings;
  UnknownNamesResolver resolver;
  LookupSlots slots;
  NetContext net;
};

// Steps until the transfer is no longer busy, a millisecond apart; still
// Busy after about ten seconds, so a fault cannot hang the run.
template <typename BetweenSteps>
TransferResult RunTransfer(HttpTransfer& transfer, BetweenSteps between) {
  for (int i = 0; i < 10000; ++i) {
    const TransferResult result = StepTransfer(transfer);
    if (result != TransferResult::Busy) return result;
    between();
    ::poll(nullptr, 0, 1);
  }
  return TransferResult::Busy;
}

inline TransferResult RunTransfer(HttpTransfer& transfer) {
  return RunTransfer(transfer, [] {});
}

}  // namespace qvl::testing_support
