#include "net/format_elapsed.h"

#include <cstdio>

namespace qvl {

void FormatElapsed(char (&output)[kElapsedTextSize], std::uint32_t milliseconds) {
  unsigned hours = milliseconds / 3600000u;
  unsigned minutes = (milliseconds % 3600000u) / 60000u;
  unsigned seconds = (milliseconds % 60000u) / 1000u;
  if (hours > 99) hours = minutes = seconds = 99;
  std::snprintf(output, sizeof output, "%02u:%02u:%02u", hours, minutes, seconds);
}

}  // namespace qvl
