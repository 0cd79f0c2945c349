// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/project_save_lock.h"

#include "crawl/crawl_preflight.h"

namespace qvl::ui {

bool ProjectSaveLock::Take(const char* path, const TProject& project, std::string& refusal) {
  ProjectLockAttempt attempt = LockProjectToWrite(project, path);
  if (attempt.result == LockResult::HeldElsewhere) {
    refusal = attempt.message + "; the changes stay here: save them again once it has ended";
    return false;
  }
  // A directory where no lock can be made holds no crawl either.
  held_ = std::move(attempt.lock);
  return true;
}

}  // namespace qvl::ui
