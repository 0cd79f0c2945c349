// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/trim_text.h"

#include <cstddef>
#include <cstring>

#include "common/ascii.h"

namespace qvl {

void TrimText(char* out, const char* text, TrimMode mode) {
  const bool dropLeading = mode == TrimMode::Leading || mode == TrimMode::Both;
  const bool dropTrailing = mode == TrimMode::Trailing || mode == TrimMode::Both;
  const bool dropAll = mode == TrimMode::All;

  std::size_t begin = 0;
  std::size_t end = std::strlen(text);
  if (dropLeading) {
    while (begin < end && IsWhiteChar(text[begin])) ++begin;
  }
  if (dropTrailing) {
    while (end > begin && IsWhiteChar(text[end - 1])) --end;
  }
  // Moving left to right is safe when out == text: the write position never
  // passes the read position.
  std::size_t n = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (dropAll && IsWhiteChar(text[i])) continue;
    out[n++] = text[i];
  }
  out[n] = '\0';
}

}  // namespace qvl
