// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving and copying the crawl's files between the temporary directory and
// the base directory, which may lie on different file systems.
#include "common/io_result.h"
#include "platform/date_stamp.h"

namespace qvl {

// Copies from to to (replacing it whole) and gives the copy the date; failed,
// with to left as it was, when either file cannot be opened or a write or
// the date fails.
IoResult CopyFileWithDate(const char* from, const char* to, const DateStamp& date);

// Moves from over to: a rename where possible, otherwise a copy that keeps
// the file's date followed by removing from.
IoResult MoveFileOver(const char* from, const char* to);

}  // namespace qvl
