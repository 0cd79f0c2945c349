// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/idle_wait.h"

#include <poll.h>

#include <algorithm>

#include "crawl/page_pipeline.h"
#include "crawl/page_rendering.h"
#include "platform/clock.h"

namespace qvl {

namespace {
// For a slot whose wait no descriptor shows.
constexpr int kBriefWaitMs = 5;
constexpr std::uint32_t kSecondMs = 1000;
}  // namespace

void WaitForWork(CrawlSession& session, int rows) {
  // A scan no worker has begun is done here rather than waited for: on a
  // busy machine the workers may get no core for a while.
  if (session.scanWorkers && session.scanWorkers->RunQueued()) return;
  // Called on every idle pass: no allocation.
  pollfd fds[kSlotCount + 2];
  nfds_t used = 0;
  bool brief = false;
  std::uint32_t wakeIn = kSecondMs;
  for (int i = 0; i < rows; ++i) {
    if (!IsBusy(session.slots[i])) continue;
    const TransferWait wait = HowSlotWaits(session.slots[i]);
    switch (wait.on) {
      case WaitOn::Socket:
        fds[used++] = pollfd{wait.socket, static_cast<short>(wait.wantWrite ? POLLOUT : POLLIN), 0};
        break;
      case WaitOn::Wake:
        if (wait.withinMs > 0) wakeIn = std::min(wakeIn, wait.withinMs);
        break;
      case WaitOn::Briefly:
        brief = true;
        break;
    }
  }
  AddRenderingWait(session.rendering, session.network.settings, fds, used, wakeIn);
  fds[used++] = pollfd{session.control.WakeFd(), POLLIN, 0};
  const std::uint32_t elapsed = TicksSince(NetNow(session.network.settings), session.counters.startTick);
  int timeout = static_cast<int>(std::min(kSecondMs - elapsed % kSecondMs, wakeIn));
  if (brief) timeout = std::min(timeout, kBriefWaitMs);
  // An interrupted wait (a signal) simply ends early, and the next pass
  // looks at every slot anyway.
  (void)::poll(fds, used, timeout);
  // Whatever woke the crawl is read by the next pass.
  session.control.ClearWake();
}

}  // namespace qvl
