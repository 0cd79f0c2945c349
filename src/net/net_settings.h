// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The crawl's network settings: its stop flag and the time-out of every
// wait. One object per crawl, owned by the crawl and handed to each
// connection, so two crawls (or two tests) never share it.
#include <cstdint>

#include "common/cancel_flag.h"
#include "platform/clock.h"

namespace qvl {

struct NetSettings {
  // Also read by the crawl loop and the page scanner.
  CancelFlag cancel;
  std::uint32_t timeoutMs = 0;
  // When false nothing ever times out.
  bool timeoutInForce = false;
  const TickClock* clock = &SystemTickClock();
};

void SetNetCancel(NetSettings& settings, bool cancelled);
bool NetCancelled(const NetSettings& settings);
void SetNetTimeout(NetSettings& settings, std::uint32_t milliseconds, bool inForce);
std::uint32_t NetNow(const NetSettings& settings);
// True when the time-out is in force and more than it has passed since tick
// (exactly the time-out is not yet timed out).
bool TimedOutSince(const NetSettings& settings, std::uint32_t tick);

}  // namespace qvl
