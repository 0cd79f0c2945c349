// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_summary.h"

#include <algorithm>
#include <cstring>

#include "common/bounded.h"

namespace qvl {

ProjectChanges ProjectChangesBetween(const TProject& before, const TProject& after) {
  ProjectChanges changes;
  if (std::strcmp(before.BaseDir, after.BaseDir) != 0) changes.baseDir = after.BaseDir;
  const int count = std::min(before.Entries.Count(), after.Entries.Count());
  for (int i = 0; i < count; ++i) {
    const TEntry& was = *before.Entries.Get(i);
    const TEntry& is = *after.Entries.Get(i);
    if (std::strcmp(was.URL, is.URL) == 0 && std::strcmp(was.Description, is.Description) == 0 &&
        std::strcmp(was.AltHost, is.AltHost) == 0)
      continue;
    changes.entries.push_back({i, was.URL, is.URL, is.Description, is.AltHost});
  }
  return changes;
}

void ApplyProjectChanges(TProject& project, const ProjectChanges& changes) {
  if (!changes.baseDir.empty()) CopyBounded(project.BaseDir, changes.baseDir.c_str());
  for (const EntryChange& change : changes.entries) {
    TEntry* entry = project.Entries.Get(change.index);
    if (entry == nullptr || change.startUrl != entry->URL) continue;
    CopyBounded(entry->URL, change.url.c_str());
    CopyBounded(entry->Description, change.description.c_str());
    CopyBounded(entry->AltHost, change.altHost.c_str());
  }
}

}  // namespace qvl
