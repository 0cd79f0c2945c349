// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the project's lock is made of (LockProjectFiles): held by a crawl,
// or by a front end's command that writes the project while no crawl may.
#include <memory>

#include "platform/file_lock.h"

namespace qvl {

struct ProjectLock {
  std::unique_ptr<FileLock> file;
  std::unique_ptr<FileLock> directory;
};

}  // namespace qvl
