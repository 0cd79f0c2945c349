#include "crawl/idle_wait.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include "crawl/page_pipeline.h"
#include "platform/clock.h"

namespace qvl {

namespace {
// For a slot whose wait no descriptor shows.
constexpr int kBriefWaitMs = 5;
constexpr std::uint32_t kSecondMs = 1000;

bool SetLowWater(int socket, int bytes) {
  return ::setsockopt(socket, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0;
}

// poll() reports a socket readable only once minBytes wait on it. Set
// anew every time it is above 1, as the socket may have been replaced.
bool PrepareWait(ConnectionSlot& slot, const WaitSocket& wait) {
  if (wait.wantWrite || (wait.minBytes <= 1 && slot.lowWater <= 1)) return true;
  if (!SetLowWater(wait.socket, wait.minBytes)) return false;
  slot.lowWater = wait.minBytes;
  return true;
}
}  // namespace

void RestoreLowWater(ConnectionSlot& slot) {
  if (slot.lowWater <= 1) return;
  WaitSocket wait;
  if (HowSlotWaits(slot, &wait) == SlotWait::Socket && wait.minBytes > 1) return;
  // A closed socket took its mark with it; a failed reset is tried again.
  const int socket = slot.transfer.connection.socket;
  if (socket == kNoSocket || SetLowWater(socket, 1)) slot.lowWater = 1;
}

void WaitForWork(CrawlSession& session, int rows) {
  // Called on every idle pass: no allocation.
  pollfd fds[kSlotCount + 1];
  nfds_t used = 0;
  bool brief = false;
  std::uint32_t wakeIn = kSecondMs;
  for (int i = 0; i < rows; ++i) {
    if (!session.busy[i]) continue;
    WaitSocket wait;
    switch (HowSlotWaits(session.slots[i], &wait)) {
      case SlotWait::Socket:
        if (!PrepareWait(session.slots[i], wait)) {
          brief = true;
          break;
        }
        fds[used++] = pollfd{wait.socket, static_cast<short>(wait.wantWrite ? POLLOUT : POLLIN), 0};
        break;
      case SlotWait::Wake:
        if (wait.withinMs > 0) wakeIn = std::min(wakeIn, wait.withinMs);
        break;
      case SlotWait::Briefly:
        brief = true;
        break;
    }
  }
  fds[used++] = pollfd{session.control.WakeFd(), POLLIN, 0};
  const std::uint32_t elapsed = TicksSince(NetNow(session.settings), session.counters.startTick);
  int timeout = static_cast<int>(std::min(kSecondMs - elapsed % kSecondMs, wakeIn));
  if (brief) timeout = std::min(timeout, kBriefWaitMs);
  // An interrupted wait (a signal) simply ends early.
  ::poll(fds, used, timeout);
  // Whatever woke the crawl is read by the next pass.
  session.control.ClearWake();
}

}  // namespace qvl
