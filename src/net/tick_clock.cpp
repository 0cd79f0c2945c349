/*
 * Supplies one process-wide TickClock that reads the platform's tick count and is shared by
 * constant reference.
 */
#include "net/tick_clock.h"

#include "platform/clock.h"

namespace qvl {
namespace {

class SystemClock final : public TickClock {
 public:
  std::uint32_t NowMs() const override { return TickCount(); }
};

}  // namespace

const TickClock& SystemTickClock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace qvl
