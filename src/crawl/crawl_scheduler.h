// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One crawl of the open project: seed the queue with the enabled entries'
// starting addresses, keep up to the maximum number of transfers going, and
// end with the e-mail list, the removal of unused files, the database, the
// index page, the summary and the log.
#include "crawl/crawl_control.h"
#include "crawl/crawl_host.h"
#include "crawl/crawl_services.h"
#include "crawl/crawl_summary.h"
#include "net/host_cache.h"
#include "project/preferences.h"
#include "project/project.h"

namespace qvl {

// Checks the project (entries, a saved file, a base directory that can be
// made) and runs the crawl through host, on the calling thread, on a copy
// of the project (see crawl_host.h for what a front end may do meanwhile).
// False, with a message for the last two, when it cannot start. rebuild:
// start without the database and fetch every address. cache may be null.
// summary (may be null) receives the figures of the crawl and what it
// changed in the project, for the caller to apply (ApplyProjectChanges).
[[nodiscard]] bool StartCrawl(const TProject& project, const char* projectFile, const TPreferences& prefs,
                              HostCache* cache, CrawlHost& host, CrawlControl& control, bool rebuild,
                              const CrawlServices& services = {}, CrawlSummary* summary = nullptr);

}  // namespace qvl
