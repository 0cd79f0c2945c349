#pragma once
// The crawl's general stop flag: set by Cancel, by the low-disk test and by
// a front end's interrupt handler; read by the crawl loop, every network step
// and the page scanner. Atomic so that a signal handler may set it.
#include <atomic>

namespace qvl {

class CancelFlag {
 public:
  void Set() { set_.store(true, std::memory_order_relaxed); }
  void Clear() { set_.store(false, std::memory_order_relaxed); }
  [[nodiscard]] bool IsSet() const { return set_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> set_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace qvl
