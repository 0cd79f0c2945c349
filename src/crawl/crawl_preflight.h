// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reasons a crawl would refuse to start, looked at before it starts, so
// that a front end can refuse in its own window instead of opening a
// progress display only to close it again.
#include <string>

#include "crawl/crawl_database.h"
#include "project/project.h"

namespace qvl {

// Empty when nothing stands in the way: the project has a file name, its
// base directory (or the default one) exists or can be made and can be
// written, and no other process is crawling it. Otherwise why not, as a
// message naming the file or directory and the system's reason. A project
// without entries gives no reason: the crawl does nothing for it.
[[nodiscard]] std::string CrawlStartProblem(const TProject& project, const char* projectFile);

// The project's lock, for a front end about to write the project to
// projectFile: Acquired (held in the result), HeldElsewhere with a message
// naming the holder, or Failed where no lock can be made (a base directory
// that does not exist yet), which holds no crawl either.
[[nodiscard]] ProjectLockAttempt LockProjectToWrite(const TProject& project, const char* projectFile);

}  // namespace qvl
