// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/net_settings.h"

namespace qvl {

void SetNetCancel(NetSettings& settings, bool cancelled) {
  if (cancelled) {
    settings.cancel.Set();
  } else {
    settings.cancel.Clear();
  }
}

bool NetCancelled(const NetSettings& settings) { return settings.cancel.IsSet(); }

void SetNetTimeout(NetSettings& settings, std::uint32_t milliseconds, bool inForce) {
  settings.timeoutMs = milliseconds;
  settings.timeoutInForce = inForce;
}

std::uint32_t NetNow(const NetSettings& settings) { return settings.clock->NowMs(); }

bool TimedOutSince(const NetSettings& settings, std::uint32_t tick) {
  // With no time-out in force the clock is not even read.
  return settings.timeoutInForce && TicksSince(NetNow(settings), tick) > settings.timeoutMs;
}

}  // namespace qvl
