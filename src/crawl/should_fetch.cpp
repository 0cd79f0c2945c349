// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/should_fetch.h"

#include <unistd.h>

namespace qvl {

bool ShouldFetch(const StoredFile& file, const char* localPath, bool rebuild, int daysUpdate,
                 const DateStamp& now, DateStamp* fileDate) {
  if (rebuild) return true;
  if (!file.regular || file.fingerprint.size <= 0) return true;
  // The mode bits settle the common case; access() also knows ACLs and
  // other owners.
  if (!file.ownerReadable && ::access(localPath, R_OK) != 0) return true;
  DateStamp date;
  if (!ToDateStamp(file.modified, &date)) return true;
  if (fileDate != nullptr) *fileDate = date;
  return DaysBetween(now, date) >= daysUpdate;
}

}  // namespace qvl
