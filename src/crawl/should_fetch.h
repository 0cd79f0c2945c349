#pragma once
// Whether an update must fetch an address again or may keep its stored copy.
#include "platform/date_stamp.h"

namespace qvl {

// False (keep the copy) only when not rebuilding and the local file exists,
// is not empty, and was written fewer than daysUpdate calendar days before
// now. fileDate receives the file's date when it could be read.
[[nodiscard]] bool ShouldFetch(const char* localPath, bool rebuild, int daysUpdate, const DateStamp& now,
                               DateStamp* fileDate);

}  // namespace qvl
