// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The crawl's general stop flag: set by the crawl loop when its front end
// cancels and by the low-disk test; read by the loop, every network step and
// the page scanner. Atomic, so a tool may also set it from another thread or
// a signal handler. A flag may follow another (the crawl's follows its front
// end's), so a cancel reaches a long scan or a transfer at once instead of
// at the crawl's next pass.
#include <atomic>

namespace qvl {

class CancelFlag {
 public:
  void Set() { set_.store(true, std::memory_order_relaxed); }
  void Clear() { set_.store(false, std::memory_order_relaxed); }
  [[nodiscard]] bool IsSet() const {
    return set_.load(std::memory_order_relaxed) || (followed_ != nullptr && followed_->IsSet());
  }
  // Reads as set whenever followed is; set before any reader runs, and
  // followed outlives them.
  void Follow(const CancelFlag* followed) { followed_ = followed; }

 private:
  std::atomic<bool> set_{false};
  const CancelFlag* followed_ = nullptr;
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace qvl
