// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/format_elapsed.h"

namespace qvl {

void FormatElapsed(char (&output)[kElapsedTextSize], std::uint32_t milliseconds) {
  unsigned hours = milliseconds / 3600000u;
  unsigned minutes = (milliseconds % 3600000u) / 60000u;
  unsigned seconds = (milliseconds % 60000u) / 1000u;
  if (hours > 99) hours = minutes = seconds = 99;
  // "hh:mm:ss", put together by hand: the display asks for it on every pass.
  const unsigned parts[] = {hours, minutes, seconds};
  char* p = output;
  for (const unsigned part : parts) {
    if (p != output) *p++ = ':';
    *p++ = static_cast<char>('0' + part / 10);
    *p++ = static_cast<char>('0' + part % 10);
  }
  *p = '\0';
}

}  // namespace qvl
