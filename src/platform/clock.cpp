// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <time.h>

namespace qvl {
namespace {

class SystemClock final : public TickClock {
 public:
  std::uint32_t NowMs() const override {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // The cast keeps the count modulo 2^32, so it wraps about every 49.7 days.
    return static_cast<std::uint32_t>(ms);
  }
};

}  // namespace

const TickClock& SystemTickClock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace qvl
