// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scheduler's own steps, declared apart from StartCrawl so that front
// ends never see the crawl's state: the slot bookkeeping, what the crawl did
// not reach, and the index page's lines (which its tests check directly).
#include <vector>

#include "crawl/crawl_session.h"
#include "crawl/local_storage.h"
#include "crawl/reports.h"
#include "crawl/url_database.h"
#include "project/project.h"

namespace qvl {

// Steps every busy slot below rows once and trims idle rows from the top
// (rows is their new number); true when any slot's work, or the browser's,
// moved on.
[[nodiscard]] bool StepAll(CrawlSession& session, int& rows);
// The highest index below rows whose slot is idle, or -1.
[[nodiscard]] int FreeSlot(const SlotTable& slots, int rows);

// Addresses pushed on the queue that no slot took: the crawl ended before
// them (cancel, disk space) or could not record them.
[[nodiscard]] int NotFetched(const CrawlRecords& records, const CrawlCounters& counters);
// The crawl was not cut short: it fetched or tried every address its
// entries' rules admitted, so what it did not reach is truly unused.
[[nodiscard]] bool ReachedEveryAddress(const CrawlSession& session);

// The index page's lines: one per enabled entry.
std::vector<IndexLine> IndexPageLines(const TProject& project, const UrlDatabase& database,
                                      const StorageLayout& layout);

}  // namespace qvl
