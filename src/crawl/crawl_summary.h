// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a crawl reports when it is over, with what it changed in its own copy
// of the project, so the front end can apply that to its document on its
// own thread once the crawl has returned.
#include <string>
#include <vector>

#include "crawl/crawl_link_registry.h"
#include "project/project.h"

namespace qvl {

// One entry as the crawl left it, where it differs from the start.
struct EntryChange {
  int index = 0;
  std::string startUrl;     // the entry's URL when the crawl began, to find it again
  std::string url;          // with its "http://" prefix made plain
  std::string description;  // filled in from the starting page's title
  std::string altHost;      // the host a redirected starting page came from
  // The two fields as the crawl found them: an edit made meanwhile wins
  // over what the crawl learnt.
  std::string wasDescription;
  std::string wasAltHost;
};

struct ProjectChanges {
  // The default base directory, when the project had none; otherwise empty.
  std::string baseDir;
  std::vector<EntryChange> entries;
  [[nodiscard]] bool Empty() const { return baseDir.empty() && entries.empty(); }
};

struct CrawlSummary {
  int finished = 0;
  int succeeded = 0;
  int emails = 0;
  bool cancelled = false;
  // The crawl stopped itself because the disk ran short (cancelled is then
  // set too, as the crawl ended the way a cancel ends it).
  bool lowDiskSpace = false;
  // The crawl stopped because a write found the disk full.
  bool diskFull = false;
  bool started = false;
  // Files that could not be saved (database, index page, e-mail list, log)
  // and addresses a full database left out; either makes the crawl's result
  // a failure.
  int saveFailures = 0;
  int leftOut = 0;
  // Addresses the entries' rules admitted that were never fetched because
  // the crawl ended early (cancel, disk space, disk full) or could not
  // record them.
  int notFetched = 0;
  // The crawl fetched (or tried, a failure counts) every address its rules
  // admitted: what the copy holds is all there is. False after any cut.
  bool reachedEveryAddress = false;
  // Milliseconds the checkpoints took (the saves along the way).
  std::uint32_t checkpointMs = 0;
  // Addresses robots.txt refused: never fetched, named in the log.
  int refusedByRobots = 0;
  // Why a crawl that did not start could not: the project as given, or the
  // disk (a base or temporary directory that cannot be made).
  enum class StartProblem { None, Project, FileSystem };
  StartProblem startProblem = StartProblem::None;
  // Links in stored pages that lead to a failed address's missing file.
  CrawlLinkRegistry::BrokenLinks brokenLinks;
  ProjectChanges changes;
};

// What after holds that before did not; after is before's copy, entry for
// entry.
[[nodiscard]] ProjectChanges ProjectChangesBetween(const TProject& before, const TProject& after);
// Writes the changes into project. An entry that is no longer at its index
// with its starting URL (the list was edited meanwhile) is left alone.
void ApplyProjectChanges(TProject& project, const ProjectChanges& changes);

}  // namespace qvl
