// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one clock: monotonic milliseconds in unsigned 32-bit arithmetic, so the
// wrap-around is harmless. It is an interface so that time-outs can be
// tested without waiting.
#include <cstdint>

namespace qvl {

class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual std::uint32_t NowMs() const = 0;
};

// Milliseconds of CLOCK_MONOTONIC since an arbitrary start, cut to 32 bits.
const TickClock& SystemTickClock();

inline std::uint32_t TicksSince(std::uint32_t now, std::uint32_t tick) { return now - tick; }

}  // namespace qvl
