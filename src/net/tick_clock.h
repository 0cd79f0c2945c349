#pragma once
// Millisecond tick counts compared in unsigned 32-bit arithmetic, so the
// wrap-around is harmless. The clock is an interface so that time-outs can
// be tested without waiting.
#include <cstdint>

namespace qvl {

class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual std::uint32_t NowMs() const = 0;
};

// Monotonic milliseconds since an arbitrary start; never goes backwards.
const TickClock& SystemTickClock();

inline std::uint32_t TicksSince(std::uint32_t now, std::uint32_t tick) { return now - tick; }

}  // namespace qvl
