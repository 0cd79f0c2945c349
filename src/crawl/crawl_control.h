// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a front end holds to steer a running crawl from any thread: cancel
// it and change its number of connections. The crawl reads both at its next
// pass; every change wakes a crawl that is waiting for its sockets. Use one
// control per crawl, made before the crawl starts and kept until it returns.
#include <atomic>

#include "common/cancel_flag.h"
#include "platform/wake_signal.h"

namespace qvl {

inline constexpr int kMinConnections = 1;
inline constexpr int kMaxConnections = 100;

class CrawlControl {
 public:
  // maxConnections 0: the preferences' number, taken when the crawl starts.
  explicit CrawlControl(int maxConnections = 0);
  CrawlControl(const CrawlControl&) = delete;
  CrawlControl& operator=(const CrawlControl&) = delete;

  // Asks the crawl to stop; its ending (database, index page, summary)
  // still runs. Safe from a signal handler. A scan or transfer under way
  // sees it at once; the crawl's loop at its next pass.
  void Cancel();
  [[nodiscard]] bool Cancelled() const { return cancelled_.IsSet(); }

  // Kept between 1 and 100.
  void SetMaxConnections(int value);
  // 0 until set, or until the crawl took the preferences' number.
  [[nodiscard]] int MaxConnections() const { return maxConnections_.load(std::memory_order_acquire); }

  // Ends the crawl's current wait without changing anything.
  void Wake() const { wake_.Signal(); }

  // The crawl's side.
  // Sets the number to fallback (kept between 1 and 100) unless a front end
  // set one already; returns the number in force.
  int AdoptMaxConnections(int fallback);
  int WakeFd() const { return wake_.Fd(); }
  // What the crawl's own stop flag follows.
  const CancelFlag& CancelSignal() const { return cancelled_; }
  void ClearWake() const { wake_.Clear(); }

 private:
  CancelFlag cancelled_;
  std::atomic<int> maxConnections_{0};
  WakeSignal wake_;
  static_assert(std::atomic<int>::is_always_lock_free);
};

}  // namespace qvl
