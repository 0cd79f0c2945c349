// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a crawl sleeps when a pass moved nothing: in poll() on the sockets its
// busy slots wait for plus its control's wake descriptor, which commands and
// name look-up replies signal, so an idle crawl costs no CPU.
#include "crawl/crawl_session.h"

namespace qvl {

// Returns when a busy slot's socket is ready, the control was woken, a
// slot's own wait time is up, or the crawl's elapsed time reaches its next
// whole second (the shown time and the network time-outs move on),
// whichever comes first.
void WaitForWork(CrawlSession& session, int rows);

}  // namespace qvl
