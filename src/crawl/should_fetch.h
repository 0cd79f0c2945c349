// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether an update must fetch an address again or may keep its stored copy.
#include "crawl/stored_file.h"
#include "platform/date_stamp.h"

namespace qvl {

// False (keep the copy) only when not rebuilding and the local file (file,
// as found at localPath) exists, is readable and not empty, and was written
// fewer than daysUpdate calendar days before now. fileDate receives the
// file's date when it could be read.
[[nodiscard]] bool ShouldFetch(const StoredFile& file, const char* localPath, bool rebuild, int daysUpdate,
                               const DateStamp& now, DateStamp* fileDate);

}  // namespace qvl
