// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/background_jobs.h"

#include <algorithm>

namespace qvl::ui {

BackgroundJobs::~BackgroundJobs() { WaitAll(); }

void BackgroundJobs::WaitAll() {
  for (Job& job : jobs_) job.thread.join();
  jobs_.clear();
}

void BackgroundJobs::JoinEnded() {
  const auto ended = std::partition(
      jobs_.begin(), jobs_.end(), [](const Job& job) { return !job.over->load(std::memory_order_acquire); });
  for (auto it = ended; it != jobs_.end(); ++it) it->thread.join();
  jobs_.erase(ended, jobs_.end());
}

}  // namespace qvl::ui
