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
    changes.entries.push_back({i, was.URL, is.URL, is.Description, is.AltHost, was.Description, was.AltHost});
  }
  return changes;
}

void ApplyProjectChanges(TProject& project, const ProjectChanges& changes) {
  // Each field the crawl changed, unless the project changed it meanwhile
  // (a base directory set, an entry edited): the field that changed wins.
  if (!changes.baseDir.empty() && project.BaseDir[0] == '\0') {
    CopyBounded(project.BaseDir, changes.baseDir.c_str());
  }
  const auto take = [](char* field, std::size_t size, const std::string& was, const std::string& is) {
    if (is != was && was == field) CopyBounded(field, is.c_str(), size);
  };
  for (const EntryChange& change : changes.entries) {
    TEntry* entry = project.Entries.Get(change.index);
    if (entry == nullptr || change.startUrl != entry->URL) continue;
    CopyBounded(entry->URL, change.url.c_str());
    take(entry->Description, sizeof entry->Description, change.wasDescription, change.description);
    take(entry->AltHost, sizeof entry->AltHost, change.wasAltHost, change.altHost);
  }
}

}  // namespace qvl
