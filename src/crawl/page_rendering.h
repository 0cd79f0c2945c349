// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The crawl's side of pages built by scripts: a stored page of an entry that
// runs its pages' scripts goes to the renderer, and every address the page
// asked for or its document links to after its scripts ran is queued
// through the entry's rules like a link. With "Store the page as shown" the
// document the browser shows replaces the stored page, its links rewritten
// like any page's. The renderer is stepped in the crawl's passes and its
// pipe is one more descriptor the idle wait sleeps on.
#include <poll.h>

#include <cstdint>

#include "crawl/crawl_session.h"

namespace qvl {

// What handing a page to the renderer touches: the renderer's part, and
// what the page's own requests are held to (the entries' rules, robots.txt,
// the hosts' pace, the pool's per-host limit) or started with.
struct RenderingParts {
  CrawlRendering& rendering;
  const TProject& project;
  const TPreferences& prefs;
  const StorageLayout& layout;
  CrawlNetwork& network;
  PoliteState& polite;
};

// Hands the page the slot has just stored to the renderer when its entry
// runs its pages' scripts.
void RenderStoredPage(const RenderingParts& parts, const ConnectionSlot& slot);

// One step of the renderer; its results are queued (and stored, for pages
// kept as shown). True when it moved.
bool StepRendering(CrawlRendering& rendering, const TProject& project, CrawlRecords& records,
                   const NetSettings& settings, CrawlLog& log);

// Pages wait for, or are in, the browser.
bool RenderingBusy(const CrawlRendering& rendering);

// Ends the browser once nothing is left for it (so it does not sit in
// memory while the ending asks its questions) and tells the host how many
// pages' scripts could not be run (the log says which and why).
void EndRendering(CrawlRendering& rendering, CrawlHost& host);

// Adds the renderer's descriptor to a wait and lowers wakeInMs to its next
// time of its own.
void AddRenderingWait(const CrawlRendering& rendering, const NetSettings& settings, pollfd* fds, nfds_t& used,
                      std::uint32_t& wakeInMs);

}  // namespace qvl
