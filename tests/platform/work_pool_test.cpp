// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/work_pool.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/wake_signal.h"

namespace qvl {
namespace {

// Sums its own numbers, as a scan works on its own page.
class SumJob final : public PoolJob {
 public:
  explicit SumJob(int upTo) : upTo_(upTo) {}
  long long sum = 0;
  std::thread::id ranOn;

 protected:
  void Run() override {
    ranOn = std::this_thread::get_id();
    for (int i = 1; i <= upTo_; ++i) sum += i;
  }

 private:
  int upTo_;
};

class SlowJob final : public PoolJob {
 public:
  bool done = false;

 protected:
  void Run() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done = true;
  }
};

bool Readable(int fd, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, timeoutMs) == 1;
}

TEST(WorkPool, JobsRunOnThePoolsThreadsAndHandBackWhatTheyMade) {
  WakeSignal wake;
  std::vector<std::shared_ptr<SumJob>> jobs;
  {
    WorkPool pool(3, [&wake] { wake.Signal(); });
    ASSERT_EQ(pool.Threads(), 3);
    for (int i = 0; i < 40; ++i) {
      jobs.push_back(std::make_shared<SumJob>(1000 + i));
      pool.Submit(jobs.back());
    }
    // The handing thread sleeps on the wake until its jobs are back.
    std::size_t finished = 0;
    while (finished < jobs.size()) {
      ASSERT_TRUE(Readable(wake.Fd(), 5000)) << "a finished job wakes the handing thread";
      wake.Clear();
      finished = 0;
      for (const auto& job : jobs) finished += job->Finished() ? 1 : 0;
    }
    std::set<std::thread::id> threads;
    for (int i = 0; i < 40; ++i) {
      const long long n = 1000 + i;
      EXPECT_EQ(jobs[i]->sum, n * (n + 1) / 2);
      EXPECT_NE(jobs[i]->ranOn, std::this_thread::get_id());
      threads.insert(jobs[i]->ranOn);
    }
    EXPECT_LE(threads.size(), 3u);
    // A finished job may be handed in again.
    pool.Submit(jobs[0]);
    pool.Drain();
    EXPECT_TRUE(jobs[0]->Finished());
  }
}

TEST(WorkPool, WithoutThreadsAJobRunsAtOnceOnTheCallersThread) {
  WorkPool pool(0, {});
  auto job = std::make_shared<SumJob>(10);
  pool.Submit(job);
  EXPECT_TRUE(job->Finished());
  EXPECT_EQ(job->sum, 55);
  EXPECT_EQ(job->ranOn, std::this_thread::get_id());
}

// Holds its thread until released.
class HeldJob final : public PoolJob {
 public:
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};

 protected:
  void Run() override {
    started = true;
    while (!release.load()) std::this_thread::yield();
  }
};

TEST(WorkPool, TheHandingThreadRunsAJobNoThreadHasBegun) {
  WorkPool pool(1, {});
  auto held = std::make_shared<HeldJob>();
  pool.Submit(held);
  while (!held->started.load()) std::this_thread::yield();
  // The pool's one thread is busy: the next job waits until the handing
  // thread takes it.
  auto waiting = std::make_shared<SumJob>(10);
  pool.Submit(waiting);
  EXPECT_TRUE(pool.RunQueued());
  EXPECT_TRUE(waiting->Finished());
  EXPECT_EQ(waiting->sum, 55);
  EXPECT_EQ(waiting->ranOn, std::this_thread::get_id());
  EXPECT_FALSE(pool.RunQueued()) << "nothing is left to run";
  held->release = true;
  pool.Drain();
  EXPECT_TRUE(held->Finished());
}

TEST(WorkPool, EndingThePoolWaitsForEveryJobHandedIn) {
  std::vector<std::shared_ptr<SlowJob>> jobs;
  {
    WorkPool pool(2, {});
    for (int i = 0; i < 5; ++i) {
      jobs.push_back(std::make_shared<SlowJob>());
      pool.Submit(jobs.back());
    }
  }
  for (const auto& job : jobs) {
    EXPECT_TRUE(job->Finished());
    EXPECT_TRUE(job->done);
  }
}

TEST(WorkPool, SizedToTheConnectionsAndFewerThanTheCores) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  for (const int connections : {1, 2, 7, 100}) {
    SCOPED_TRACE(connections);
    const int size = WorkPool::SizeFor(connections);
    EXPECT_LE(size, std::max(1, (connections + 2) / 4));
    EXPECT_LE(size, std::max(1, cores - 1));
    if (cores > 1) {
      EXPECT_GE(size, 1);
    }
  }
}

}  // namespace
}  // namespace qvl
