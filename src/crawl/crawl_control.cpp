// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_control.h"

#include <algorithm>

namespace qvl {

namespace {
int Clamp(int value) { return std::clamp(value, kMinConnections, kMaxConnections); }
}  // namespace

// 0 is kept unclamped as the mark for "not set" that AdoptMaxConnections looks for.
CrawlControl::CrawlControl(int maxConnections)
    : maxConnections_(maxConnections > 0 ? Clamp(maxConnections) : 0) {}

void CrawlControl::Cancel() {
  cancelled_.Set();
  Wake();
}

void CrawlControl::SetMaxConnections(int value) {
  maxConnections_.store(Clamp(value), std::memory_order_release);
  Wake();
}

int CrawlControl::AdoptMaxConnections(int fallback) {
  int expected = 0;
  const int adopted = Clamp(fallback);
  // If a front end already set 8, the exchange fails and loads that 8 into expected.
  if (maxConnections_.compare_exchange_strong(expected, adopted, std::memory_order_acq_rel)) return adopted;
  return expected;
}

}  // namespace qvl
