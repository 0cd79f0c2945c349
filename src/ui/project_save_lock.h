// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's save of a project file under the project's lock,
// the same lock a crawl of qvl holds until it has saved what it learnt:
// a save never lands between that crawl's read and its write.
#include <string>

#include "crawl/project_lock.h"
#include "project/project_document.h"

namespace qvl::ui {

class ProjectSaveLock final : public ProjectFileLock {
 public:
  [[nodiscard]] bool Take(const char* path, const TProject& project, std::string& refusal) override;
  void Release() override { held_ = ProjectLock{}; }

 private:
  ProjectLock held_;
};

}  // namespace qvl::ui
