// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work the window's thread must not wait for, each job on a thread of its
// own: reading a URL database of a million records takes a second, and
// freeing one a tenth of a second, both too long for a live window. A
// dialog that closes before its job is over leaves the job here; the owner
// (the program's dialogs, for the whole run) waits for every job when it
// goes.
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace qvl::ui {

class BackgroundJobs {
 public:
  BackgroundJobs() = default;
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;
  ~BackgroundJobs();

  // Runs job() on a new thread. The job and everything it holds are gone
  // before it counts as over, so joining an ended job never waits for a
  // release; jobs already over are joined here.
  template <typename Job>
  void Start(Job job) {
    JoinEnded();
    auto over = std::make_shared<std::atomic<bool>>(false);
    std::thread thread(
        [over](Job work) {
          RunAndRelease(std::move(work));
          over->store(true, std::memory_order_release);
        },
        std::move(job));
    jobs_.push_back({std::move(thread), std::move(over)});
  }

  // Jobs not yet joined, for tests.
  [[nodiscard]] int Running() const { return static_cast<int>(jobs_.size()); }
  // Joins every job.
  void WaitAll();

 private:
  template <typename Job>
  static void RunAndRelease(Job work) {
    work();
  }
  void JoinEnded();

  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> over;
  };
  std::vector<Job> jobs_;
};

}  // namespace qvl::ui
