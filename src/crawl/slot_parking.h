// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A slot whose page waits for its scan needs no connection: when every row
// is taken, it moves to a parking place and its row (with the connection
// its transfer gave back) takes the next address. The scan goes on there,
// its links still registered in their page's turn, and the place is free
// again once the page is done. Without scan workers nothing is parked.
#include "crawl/crawl_session.h"

namespace qvl {

// Parks a scanning slot among the first rows within the connections the
// user allows and returns the index of the row it left (a done slot now),
// or -1 when none scans or every parking place is taken.
[[nodiscard]] int ParkScanningSlot(CrawlSession& session, int rows);

// Steps every parked slot once; true when one moved.
[[nodiscard]] bool StepParkedSlots(CrawlSession& session);

[[nodiscard]] bool AnyParked(const SlotTable& slots);

}  // namespace qvl
