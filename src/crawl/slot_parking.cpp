// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/slot_parking.h"

#include <algorithm>

#include "crawl/page_pipeline.h"

namespace qvl {

namespace {

// As many places as connections: more pages waiting for the workers would
// only hold their bodies in memory the longer.
int FreeParkingPlace(const SlotTable& slots, int maxConnections) {
  const int places = std::min(kParkingCount, maxConnections);
  for (int i = kSlotCount; i < kSlotCount + places; ++i) {
    const ConnectionSlot* slot = slots.Find(i);
    if (slot == nullptr || !IsBusy(*slot)) return i;
  }
  return -1;
}

}  // namespace

int ParkScanningSlot(CrawlSession& session, int rows) {
  if (!session.scanWorkers) return -1;
  const int last = std::min(rows, session.maxConnections);
  for (int row = 0; row < last; ++row) {
    if (session.slots[row].state != SlotState::Scan) continue;
    const int place = FreeParkingPlace(session.slots, session.maxConnections);
    if (place < 0) return -1;
    session.slots.Swap(row, place);
    // Its links' turn goes with it.
    std::replace(session.linkTurns.begin(), session.linkTurns.end(), row, place);
    return row;
  }
  return -1;
}

bool StepParkedSlots(CrawlSession& session) {
  bool moved = false;
  for (int i = kSlotCount; i < kAllSlots; ++i) {
    const ConnectionSlot* parked = session.slots.Find(i);
    if (parked == nullptr || !IsBusy(*parked)) continue;
    ConnectionSlot& slot = session.slots[i];
    const SlotMark before = MarkOf(slot);
    (void)StepSlot(session, slot);  // the slot keeps its new state
    if (!(MarkOf(slot) == before)) moved = true;
  }
  return moved;
}

bool AnyParked(const SlotTable& slots) {
  for (int i = kSlotCount; i < kAllSlots; ++i) {
    const ConnectionSlot* parked = slots.Find(i);
    if (parked != nullptr && IsBusy(*parked)) return true;
  }
  return false;
}

}  // namespace qvl
