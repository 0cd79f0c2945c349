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

// What a crawl is started with; callers name the fields, so that the two
// pointers and the flag cannot be passed in each other's place.
struct CrawlStart {
  const TProject& project;
  const char* projectFile;  // the saved project, which the kept files are named after
  const TPreferences& prefs;
  CrawlHost& host;
  CrawlControl& control;
  HostCache* cache = nullptr;  // none: every name is looked up
  // Start without the database and fetch every address.
  bool rebuild = false;
  CrawlServices services = {};
  // Receives the figures of the crawl and what it changed in the project,
  // for the caller to apply (ApplyProjectChanges); may be null.
  CrawlSummary* summary = nullptr;
};

// Checks the project (entries, a saved file, a base directory that can be
// made) and runs the crawl through the host, on the calling thread, on a
// copy of the project (see crawl_host.h for what a front end may do
// meanwhile). False, with a message for the last two, when it cannot start.
[[nodiscard]] bool StartCrawl(const CrawlStart& start);

}  // namespace qvl
