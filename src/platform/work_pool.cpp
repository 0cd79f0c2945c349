// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/work_pool.h"

#include <algorithm>
#include <utility>

namespace qvl {

WorkPool::WorkPool(int threads, std::function<void()> finished) : finished_(std::move(finished)) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkPool::~WorkPool() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkPool::Submit(std::shared_ptr<PoolJob> job) {
  job->finished_.store(false, std::memory_order_relaxed);
  if (threads_.empty()) {
    job->Run();
    job->finished_.store(true, std::memory_order_release);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  queued_.notify_one();
}

void WorkPool::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
}

bool WorkPool::RunQueued() {
  std::shared_ptr<PoolJob> job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
  }
  RunTaken(job);
  return true;
}

void WorkPool::RunTaken(const std::shared_ptr<PoolJob>& job) {
  job->Run();
  job->finished_.store(true, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
  }
  idle_.notify_all();
}

int WorkPool::SizeFor(int connections) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  if (cores <= 1) return 0;
  // A worker's share of a page (its scan and its copy) takes about as
  // long as the crawl thread's (the transfer, the links' registration):
  // one worker for four connections keeps up with it, and every thread
  // more only sleeps and wakes between pages, which costs more than it
  // gives (measured with bench/peers at 7 connections: 2 workers against
  // 7, 0.9 of the wall time and of the CPU time).
  return std::max(1, std::min({cores - 1, connections, (connections + 2) / 4}));
}

void WorkPool::Work() {
  for (;;) {
    std::shared_ptr<PoolJob> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++running_;
    }
    RunTaken(job);
    if (finished_) finished_();
  }
}

}  // namespace qvl
