// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A few threads that run jobs one thread hands them: the handing thread
// polls each job's Finished and sleeps on the wake signal, which the pool
// signals whenever a job ends. A job sees only what its owner gave it, so
// the owner's other state stays on its own thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wake_signal.h"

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
  // thread. wake may be null.
  WorkPool(int threads, const WakeSignal* wake);
  // Every job handed in runs to its end first.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // Runs job on a pool thread; it must not be handed in again before it
  // finished. Jobs start in the order they were handed in.
  void Submit(std::shared_ptr<PoolJob> job);
  // Returns once every job handed in has finished.
  void Drain();
  int Threads() const { return static_cast<int>(threads_.size()); }

  // The threads a pool for so many connections gets: one a core, at most
  // one a connection, none on a single core (the calling thread does it).
  static int SizeFor(int connections);

 private:
  void Work();

  const WakeSignal* wake_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable idle_;
  std::deque<std::shared_ptr<PoolJob>> jobs_;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qvl
