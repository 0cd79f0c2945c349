#pragma once
// Whether an update must fetch an address again or may keep its stored copy.
#include "platform/date_stamp.h"

namespace qvl {

// False (keep the copy) only when not rebuilding and the local file exists,
// is not empty, and was written fewer than days_update calendar days before
// now. file_date receives the file's date when it could be read.
[[nodiscard]] bool ShouldFetch(const char* local_path, bool rebuild, int days_update, const DateStamp& now,
                               DateStamp* file_date);

}  // namespace qvl
