#pragma once
#include <cstdint>

namespace qvl {

// Milliseconds of CLOCK_MONOTONIC, cut to 32 bits; callers compare ticks
// by unsigned difference, so the wrap-around is harmless.
std::uint32_t TickCount();

}  // namespace qvl
