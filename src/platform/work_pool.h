// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A few threads that run jobs one thread hands them: the handing thread
// polls each job's Finished and sleeps until the pool's call on a job's end
// wakes it (a wake signal's Signal, say). A job sees only what its owner gave it, so
// the owner's other state stays on its own thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qvl {

class PoolJob {
 public:
  virtual ~PoolJob() = default;
  // True once Run has returned; what Run wrote is then visible to the
  // thread that reads this.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

 protected:
  virtual void Run() = 0;

 private:
  friend class WorkPool;
  std::atomic<bool> finished_{true};
};

class WorkPool {
 public:
  // threads < 1: no thread; Submit runs each job at once on the caller's
  // thread. finished (may be empty) is called on a pool thread after each
  // job.
  WorkPool(int threads, std::function<void()> finished);
  // Every job handed in runs to its end first.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // Runs job on a pool thread; it must not be handed in again before it
  // finished. Jobs start in the order they were handed in.
  void Submit(std::shared_ptr<PoolJob> job);
  // Returns once every job handed in has finished.
  void Drain();
  // Runs the oldest job no pool thread has begun on the calling thread, as
  // the handing thread does rather than wait for a thread a busy machine
  // gives no core; false when none waits.
  bool RunQueued();
  int Threads() const { return static_cast<int>(threads_.size()); }

  // The threads a pool for so many connections gets: one for four
  // connections, fewer than the cores, none on a single core (the calling
  // thread does it).
  static int SizeFor(int connections);

 private:
  void Work();
  // Runs job, taken from the queue, and says it finished.
  void RunTaken(const std::shared_ptr<PoolJob>& job);

  std::function<void()> finished_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable idle_;
  std::deque<std::shared_ptr<PoolJob>> jobs_;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qvl
